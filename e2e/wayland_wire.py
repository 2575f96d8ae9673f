"""A Wayland client connection spoken on the wire (Debian has no Wayland client library for
Python): the socket of $WAYLAND_DISPLAY, requests with their arguments, file descriptors passed
beside them, the registry's globals, and the events that come back. Enough for the journeys'
small clients (activation-token.py, wayland-keyboard.py), not a general library."""

import array
import os
import socket
import struct

DISPLAY_ID = 1


def uint(*values):
    return struct.pack(f"<{len(values)}I", *values)


def string(text):
    data = text.encode() + b"\0"
    return uint(len(data)) + data + b"\0" * (-len(data) % 4)


def read_string(payload, at):
    (length,) = struct.unpack_from("<I", payload, at)
    return payload[at + 4 : at + 4 + length - 1].decode(), at + 4 + length + (-length % 4)


class Connection:
    def __init__(self):
        path = os.environ["WAYLAND_DISPLAY"]
        if not path.startswith("/"):
            path = os.path.join(os.environ["XDG_RUNTIME_DIR"], path)
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.buffer = b""
        self.next_id = DISPLAY_ID + 1
        self.globals = {}

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def send(self, object_id, opcode, payload=b"", fds=()):
        message = uint(object_id, (8 + len(payload)) << 16 | opcode) + payload
        ancillary = [(socket.SOL_SOCKET, socket.SCM_RIGHTS, array.array("i", fds))] if fds else []
        self.sock.sendmsg([message], ancillary)

    def events(self):
        """Yields (object id, opcode, payload) of each event; a protocol error ends the program."""
        while True:
            while len(self.buffer) >= 8:
                object_id, size_opcode = struct.unpack_from("<II", self.buffer)
                size = size_opcode >> 16
                if len(self.buffer) < size:
                    break
                payload, self.buffer = self.buffer[8:size], self.buffer[size:]
                if object_id == DISPLAY_ID and size_opcode & 0xFFFF == 0:  # wl_display.error
                    _, code = struct.unpack_from("<II", payload)
                    raise SystemExit(f"Wayland error {code}: {read_string(payload, 8)[0]}")
                yield object_id, size_opcode & 0xFFFF, payload
            chunk = self.sock.recv(65536)
            if not chunk:
                raise SystemExit("the compositor closed the connection")
            self.buffer += chunk

    def roundtrip(self, on_event=lambda object_id, opcode, payload: None):
        """Sends wl_display.sync and hands every event before its answer to `on_event`."""
        callback = self.new_id()
        self.send(DISPLAY_ID, 0, uint(callback))
        for object_id, opcode, payload in self.events():
            if object_id == callback and opcode == 0:
                return
            on_event(object_id, opcode, payload)

    def bind(self, interface, version):
        """Binds the compositor's global `interface` and answers its new object's id."""
        if not self.globals:
            registry = self.new_id()
            self.send(DISPLAY_ID, 1, uint(registry))  # wl_display.get_registry

            def on_global(object_id, opcode, payload):
                if object_id == registry and opcode == 0:  # wl_registry.global
                    (name,) = struct.unpack_from("<I", payload)
                    self.globals[read_string(payload, 4)[0]] = name

            self.registry = registry
            self.roundtrip(on_global)
        if interface not in self.globals:
            raise SystemExit(f"the compositor offers no {interface}")
        object_id = self.new_id()
        self.send(self.registry, 0, uint(self.globals[interface]) + string(interface) + uint(version, object_id))
        return object_id
