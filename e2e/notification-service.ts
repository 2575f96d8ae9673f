// A stand-in for the desktop's notification service (org.freedesktop.Notifications) on a private
// session bus: Debian's python3-dbusmock with its notification-daemon template. Journeys pass
// `address` to the program as DBUS_SESSION_BUS_ADDRESS, read the notifications it received and
// activate one as a desktop would: under Wayland the ActivationToken signal first, with a token
// from the compositor (e2e/activation-token.py), then ActionInvoked.

import { execFileSync, spawn, type ChildProcess } from "node:child_process";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { ON_WAYLAND } from "./display.ts";

// Debian's interpreter, where python3-dbusmock lives (another python3 may come first on PATH).
const PYTHON = "/usr/bin/python3";
const BUS_NAME = "org.freedesktop.Notifications";
const PATH = "/org/freedesktop/Notifications";

export interface ReceivedNotification {
  /** The id the service answered with: the replaced one, or the next of its own count from 1. */
  id: number;
  appName: string;
  replacesId: number;
  appIcon: string;
  summary: string;
  body: string;
  actions: string[];
  hints: Record<string, unknown>;
}

export interface NotificationService {
  /** The private bus, for DBUS_SESSION_BUS_ADDRESS. */
  address: string;
  /** Every Notify call received so far, oldest first. */
  received(): ReceivedNotification[];
  /** From now on `received` lists only later calls. */
  clear(): void;
  /**
   * Emits ActionInvoked for the notification `id` (as Notify answered it) and `action`; under
   * Wayland ActivationToken before it, as the desktop's service does for the student's click.
   */
  invoke(id: number, action?: string): void;
  stop(): Promise<void>;
}

// Talks to the mock through its control interface; answers as JSON on standard output.
const CONTROL = `
import dbus, json, sys
bus = dbus.bus.BusConnection(sys.argv[1])
mock = dbus.Interface(bus.get_object("${BUS_NAME}", "${PATH}"), "org.freedesktop.DBus.Mock")
what = sys.argv[2]
if what == "calls":
    out = []
    for _, args in mock.GetMethodCalls("Notify"):
        out.append({"appName": str(args[0]), "replacesId": int(args[1]), "appIcon": str(args[2]),
                    "summary": str(args[3]), "body": str(args[4]), "actions": [str(a) for a in args[5]],
                    "hints": {str(k): (str(v) if not isinstance(v, (dbus.Array, dbus.Struct)) else "<data>") for k, v in args[6].items()}})
    print(json.dumps(out))
elif what == "invoke":
    mock.EmitSignal("${BUS_NAME}", "ActionInvoked", "us", [dbus.UInt32(int(sys.argv[3])), sys.argv[4]])
elif what == "token":
    mock.EmitSignal("${BUS_NAME}", "ActivationToken", "us", [dbus.UInt32(int(sys.argv[3])), sys.argv[4]])
elif what == "ping":
    mock.GetCalls()
`;

/** A fresh xdg-activation token from the journeys' Wayland compositor. */
function activationToken(): string {
  return execFileSync(PYTHON, [join(import.meta.dirname, "activation-token.py")], { encoding: "utf8", timeout: 10_000 }).trim();
}

function control(address: string, ...args: string[]): string {
  return execFileSync(PYTHON, ["-c", CONTROL, address, ...args], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
}

async function firstLine(child: ChildProcess): Promise<string> {
  const lines = createInterface({ input: child.stdout! });
  return new Promise((resolve, reject) => {
    child.once("exit", (code) => reject(new Error(`dbus-daemon exited with ${code}`)));
    lines.once("line", (line) => resolve(line.trim()));
  });
}

export async function startNotificationService(): Promise<NotificationService> {
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--nopidfile", "--print-address=1"], {
    stdio: ["ignore", "pipe", "inherit"],
  });
  const address = await firstLine(bus);
  const mock = spawn(PYTHON, ["-m", "dbusmock", "--template", "notification_daemon", "-p", '{"capabilities": "body actions icon-static"}'], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: address },
    stdio: ["ignore", "ignore", "inherit"],
  });
  const deadline = Date.now() + 30_000;
  for (;;) {
    try {
      control(address, "ping");
      break;
    } catch (error) {
      if (mock.exitCode !== null || Date.now() > deadline) {
        bus.kill();
        mock.kill();
        throw new Error(`The stand-in notification service did not start: ${(error as Error).message}`);
      }
      await new Promise((r) => setTimeout(r, 200));
    }
  }
  const ended = (child: ChildProcess) =>
    child.exitCode !== null ? Promise.resolve() : new Promise<void>((resolve) => child.once("exit", () => resolve()));
  const all = () => {
    let next = 1;
    return (JSON.parse(control(address, "calls")) as Omit<ReceivedNotification, "id">[]).map((call) => ({
      id: call.replacesId !== 0 ? call.replacesId : next++,
      ...call,
    }));
  };
  let skipped = 0;
  return {
    address,
    received: () => all().slice(skipped),
    clear: () => void (skipped = all().length),
    invoke(id, action = "default") {
      if (ON_WAYLAND) control(address, "token", String(id), activationToken());
      control(address, "invoke", String(id), action);
    },
    async stop() {
      mock.kill();
      await ended(mock);
      bus.kill();
      await ended(bus);
    },
  };
}
