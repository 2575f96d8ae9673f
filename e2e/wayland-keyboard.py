"""A keyboard on the Wayland compositor of $WAYLAND_DISPLAY through its virtual-keyboard protocol
(zwp_virtual_keyboard_v1), with the keymap a student's US PC keyboard has (rules evdev, layout
us, from Debian's libxkbcommon):

  wayland-keyboard.py hold         is the seat's keyboard until it is ended (SIGTERM)
  wayland-keyboard.py press KEYS   presses KEYS, in xdotool's form ("ctrl+shift+i", "F12", "Return")

Debian's wtype uploads a keymap of only the keys it types, after which GTK knows no other keys and
the key events the web engine's driver makes in the program carry no key codes at all."""

import ctypes
import os
import signal
import sys
import time

from wayland_wire import Connection, uint

XKB_KEYMAP_FORMAT_TEXT_V1 = 1
XKB_KEYSYM_CASE_INSENSITIVE = 1
XKB_STATE_MODS_DEPRESSED, XKB_STATE_MODS_LATCHED, XKB_STATE_MODS_LOCKED = 1, 2, 4
XKB_STATE_LAYOUT_EFFECTIVE = 128
MODIFIER_KEYS = {"ctrl": "Control_L", "control": "Control_L", "shift": "Shift_L", "alt": "Alt_L", "super": "Super_L", "logo": "Super_L"}

pointer, u32 = ctypes.c_void_p, ctypes.c_uint32
xkb = ctypes.CDLL("libxkbcommon.so.0")
libc = ctypes.CDLL(None)


def declare(name, restype, *argtypes):
    function = getattr(xkb, name)
    function.restype, function.argtypes = restype, list(argtypes)


class RuleNames(ctypes.Structure):
    _fields_ = [(field, ctypes.c_char_p) for field in ("rules", "model", "layout", "variant", "options")]


declare("xkb_context_new", pointer, ctypes.c_int)
declare("xkb_keymap_new_from_names", pointer, pointer, ctypes.POINTER(RuleNames), ctypes.c_int)
declare("xkb_keymap_get_as_string", pointer, pointer, ctypes.c_int)
declare("xkb_keymap_min_keycode", u32, pointer)
declare("xkb_keymap_max_keycode", u32, pointer)
declare("xkb_keymap_key_get_syms_by_level", ctypes.c_int, pointer, u32, u32, u32, ctypes.POINTER(ctypes.POINTER(u32)))
declare("xkb_keysym_from_name", u32, ctypes.c_char_p, ctypes.c_int)
declare("xkb_state_new", pointer, pointer)
declare("xkb_state_update_key", ctypes.c_int, pointer, u32, ctypes.c_int)
declare("xkb_state_serialize_mods", u32, pointer, ctypes.c_int)
declare("xkb_state_serialize_layout", u32, pointer, ctypes.c_int)
libc.free.argtypes = [pointer]


class Keymap:
    def __init__(self):
        context = xkb.xkb_context_new(0)
        names = RuleNames(b"evdev", b"pc105", b"us", b"", b"")
        self.keymap = xkb.xkb_keymap_new_from_names(context, ctypes.byref(names), 0)
        if not self.keymap:
            raise SystemExit("libxkbcommon could not compile the US keymap (is xkb-data installed?)")
        text = xkb.xkb_keymap_get_as_string(self.keymap, XKB_KEYMAP_FORMAT_TEXT_V1)
        self.text = ctypes.string_at(text) + b"\0"
        libc.free(text)
        self.state = xkb.xkb_state_new(self.keymap)

    def keycode(self, name):
        """The keycode whose first level is the key `name` names (a keysym's or a modifier's)."""
        keysym = xkb.xkb_keysym_from_name(MODIFIER_KEYS.get(name.lower(), name).encode(), 0)
        if keysym == 0:
            keysym = xkb.xkb_keysym_from_name(name.encode(), XKB_KEYSYM_CASE_INSENSITIVE)
        syms = ctypes.POINTER(u32)()
        for code in range(xkb.xkb_keymap_min_keycode(self.keymap), xkb.xkb_keymap_max_keycode(self.keymap) + 1):
            count = xkb.xkb_keymap_key_get_syms_by_level(self.keymap, code, 0, 0, ctypes.byref(syms))
            if keysym in (syms[i] for i in range(count)):
                return code
        raise SystemExit(f"no key for {name!r} on the US keyboard")

    def modifiers(self, code, down):
        """The modifier state after `code` went down or up, as the protocol's modifiers request takes it."""
        xkb.xkb_state_update_key(self.state, code, 1 if down else 0)
        return [xkb.xkb_state_serialize_mods(self.state, part) for part in (XKB_STATE_MODS_DEPRESSED, XKB_STATE_MODS_LATCHED, XKB_STATE_MODS_LOCKED)] + [
            xkb.xkb_state_serialize_layout(self.state, XKB_STATE_LAYOUT_EFFECTIVE)
        ]


class Keyboard:
    def __init__(self, keymap):
        self.wayland = Connection()
        seat = self.wayland.bind("wl_seat", 1)
        manager = self.wayland.bind("zwp_virtual_keyboard_manager_v1", 1)
        self.id = self.wayland.new_id()
        self.wayland.send(manager, 0, uint(seat, self.id))  # create_virtual_keyboard
        self.keymap = keymap
        fd = os.memfd_create("qlm-keymap")
        os.write(fd, keymap.text)
        self.wayland.send(self.id, 0, uint(XKB_KEYMAP_FORMAT_TEXT_V1, len(keymap.text)), fds=[fd])  # keymap
        os.close(fd)
        self.wayland.roundtrip()

    def key(self, code, down):
        milliseconds = int(time.monotonic() * 1000) & 0xFFFFFFFF
        self.wayland.send(self.id, 1, uint(milliseconds, code - 8, 1 if down else 0))  # key, an evdev code
        self.wayland.send(self.id, 2, uint(*self.keymap.modifiers(code, down)))  # modifiers

    def press(self, keys):
        codes = [self.keymap.keycode(name) for name in keys.split("+")]
        for code in codes:
            self.key(code, True)
        for code in reversed(codes):
            self.key(code, False)
        self.wayland.roundtrip()


def main():
    if len(sys.argv) == 2 and sys.argv[1] == "hold":
        keyboard = Keyboard(Keymap())  # its connection is the keyboard: kept until the end
        signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
        while keyboard:
            signal.pause()
    if len(sys.argv) == 3 and sys.argv[1] == "press":
        Keyboard(Keymap()).press(sys.argv[2])
        return 0
    raise SystemExit(__doc__)


if __name__ == "__main__":
    sys.exit(main())
