"""Prints an xdg-activation token from the Wayland compositor of $WAYLAND_DISPLAY, as a desktop's
notification service obtains one when the student clicks a notification and hands it to the
program in its ActivationToken signal. The token names no seat, which wlroots compositors accept
as coming from a trusted client."""

import sys

from wayland_wire import Connection, read_string, uint


def main():
    wayland = Connection()
    activation = wayland.bind("xdg_activation_v1", 1)
    token = wayland.new_id()
    wayland.send(activation, 1, uint(token))  # get_activation_token
    wayland.send(token, 3)  # commit, with nothing set
    for object_id, opcode, payload in wayland.events():
        if object_id == token and opcode == 0:  # xdg_activation_token_v1.done
            print(read_string(payload, 0)[0])
            return 0


if __name__ == "__main__":
    sys.exit(main())
