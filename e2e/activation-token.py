"""Prints an xdg-activation token from the Wayland compositor of $WAYLAND_DISPLAY, as a desktop's
notification service obtains one when the student clicks a notification and hands it to the
program in its ActivationToken signal. Speaks the Wayland wire protocol itself (no client library
for Python in Debian): the registry, then xdg_activation_v1.get_activation_token and commit. The
token names no seat, which wlroots compositors accept as coming from a trusted client."""

import os
import socket
import struct
import sys

DISPLAY_ID, REGISTRY_ID, SYNC_ID, ACTIVATION_ID, TOKEN_ID = 1, 2, 3, 4, 5


def string_arg(text):
    data = text.encode() + b"\0"
    return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(payload, at):
    (length,) = struct.unpack_from("<I", payload, at)
    text = payload[at + 4 : at + 4 + length - 1].decode()
    return text, at + 4 + length + (-length % 4)


class Connection:
    def __init__(self):
        path = os.environ["WAYLAND_DISPLAY"]
        if not path.startswith("/"):
            path = os.path.join(os.environ["XDG_RUNTIME_DIR"], path)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer = b""

    def send(self, object_id, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", object_id, (8 + len(payload)) << 16 | opcode) + payload)

    def events(self):
        while True:
            while len(self.buffer) >= 8:
                object_id, size_opcode = struct.unpack_from("<II", self.buffer)
                size = size_opcode >> 16
                if len(self.buffer) < size:
                    break
                payload, self.buffer = self.buffer[8:size], self.buffer[size:]
                yield object_id, size_opcode & 0xFFFF, payload
            chunk = self.sock.recv(65536)
            if not chunk:
                raise SystemExit("the compositor closed the connection")
            self.buffer += chunk


def main():
    wayland = Connection()
    wayland.send(DISPLAY_ID, 1, struct.pack("<I", REGISTRY_ID))  # wl_display.get_registry
    wayland.send(DISPLAY_ID, 0, struct.pack("<I", SYNC_ID))  # wl_display.sync: the globals come first
    activation = None
    for object_id, opcode, payload in wayland.events():
        if object_id == DISPLAY_ID and opcode == 0:  # wl_display.error
            _, code = struct.unpack_from("<II", payload)
            raise SystemExit(f"Wayland error {code}: {read_string(payload, 8)[0]}")
        if object_id == REGISTRY_ID and opcode == 0:  # wl_registry.global
            (name,) = struct.unpack_from("<I", payload)
            interface, _ = read_string(payload, 4)
            if interface == "xdg_activation_v1":
                activation = name
        if object_id == SYNC_ID and opcode == 0:  # wl_callback.done
            break
    if activation is None:
        raise SystemExit("the compositor offers no xdg_activation_v1")
    # wl_registry.bind(name, interface, version, new id), then a token with nothing set, committed.
    wayland.send(REGISTRY_ID, 0, struct.pack("<I", activation) + string_arg("xdg_activation_v1") + struct.pack("<II", 1, ACTIVATION_ID))
    wayland.send(ACTIVATION_ID, 1, struct.pack("<I", TOKEN_ID))
    wayland.send(TOKEN_ID, 3)
    for object_id, opcode, payload in wayland.events():
        if object_id == DISPLAY_ID and opcode == 0:
            _, code = struct.unpack_from("<II", payload)
            raise SystemExit(f"Wayland error {code}: {read_string(payload, 8)[0]}")
        if object_id == TOKEN_ID and opcode == 0:  # xdg_activation_token_v1.done
            print(read_string(payload, 0)[0])
            return


if __name__ == "__main__":
    sys.exit(main())
