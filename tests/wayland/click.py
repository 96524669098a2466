#!/usr/bin/env python3
"""Clicks the left button at a point of the compositor's layout, through a
virtual pointer of its own (zwlr_virtual_pointer_v1), speaking the Wayland
wire protocol itself: no toolkit, nothing to install.

Usage: click.py X Y WIDTH HEIGHT
X Y is the point in the layout's logical pixels, WIDTH HEIGHT the layout's
extent (the box around every output). WAYLAND_DISPLAY and XDG_RUNTIME_DIR
name the compositor's socket.
"""
import os
import socket
import struct
import sys
import time

BTN_LEFT = 0x110


class Client:
    def __init__(self):
        path = os.path.join(os.environ["XDG_RUNTIME_DIR"], os.environ["WAYLAND_DISPLAY"])
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.next_id = 2  # 1 is wl_display
        self.buffer = b""
        self.globals = {}  # interface -> (name, version)

    def new_id(self):
        self.next_id += 1
        return self.next_id - 1

    def request(self, obj, opcode, payload=b""):
        self.sock.sendall(struct.pack("<II", obj, (8 + len(payload)) << 16 | opcode) + payload)

    @staticmethod
    def string(text):
        data = text.encode() + b"\0"
        return struct.pack("<I", len(data)) + data + b"\0" * (-len(data) % 4)

    def events(self):
        while True:
            while len(self.buffer) < 8:
                chunk = self.sock.recv(4096)
                if not chunk:
                    raise SystemExit("the compositor closed the connection")
                self.buffer += chunk
            obj, word = struct.unpack("<II", self.buffer[:8])
            size, opcode = word >> 16, word & 0xFFFF
            while len(self.buffer) < size:
                self.buffer += self.sock.recv(4096)
            payload, self.buffer = self.buffer[8:size], self.buffer[size:]
            yield obj, opcode, payload

    # Everything asked so far answered: wl_display.sync, until its callback's done.
    def roundtrip(self, registry=None):
        callback = self.new_id()
        self.request(1, 0, struct.pack("<I", callback))
        for obj, opcode, payload in self.events():
            if obj == callback:
                return
            if obj == 1 and opcode == 0:  # wl_display.error
                raise SystemExit("protocol error: %r" % payload)
            if obj == registry and opcode == 0:  # wl_registry.global
                name, length = struct.unpack("<II", payload[:8])
                interface = payload[8:8 + length - 1].decode()
                version = struct.unpack("<I", payload[8 + length + (-length % 4):][:4])[0]
                self.globals.setdefault(interface, (name, version))


def main():
    x, y, width, height = (int(v) for v in sys.argv[1:5])
    c = Client()
    registry = c.new_id()
    c.request(1, 1, struct.pack("<I", registry))  # wl_display.get_registry
    c.roundtrip(registry)

    def bind(interface, version):
        name, offered = c.globals[interface]
        obj = c.new_id()
        c.request(registry, 0, struct.pack("<I", name) + c.string(interface) +
                  struct.pack("<II", min(version, offered), obj))
        return obj

    seat = bind("wl_seat", 1)
    manager = bind("zwlr_virtual_pointer_manager_v1", 1)
    pointer = c.new_id()
    c.request(manager, 0, struct.pack("<II", seat, pointer))  # create_virtual_pointer
    # The seat gains a pointer with this device: its clients bind theirs only
    # then, and a client gets the pointer's enter with a motion after that.
    c.roundtrip()
    time.sleep(0.3)
    for at in (x - 1, x):
        c.request(pointer, 1, struct.pack("<IIIII", 0, at, y, width, height))  # motion_absolute
        c.request(pointer, 4)  # frame
        c.roundtrip()
        time.sleep(0.1)
    for stamp, state in ((10, 1), (20, 0)):
        c.request(pointer, 2, struct.pack("<III", stamp, BTN_LEFT, state))  # button
        c.request(pointer, 4)
        c.roundtrip()
    c.request(pointer, 8)  # destroy
    c.roundtrip()


main()
