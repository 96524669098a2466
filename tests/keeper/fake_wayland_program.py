#!/usr/bin/env python3
"""A stand-in for the program on a Wayland session, for the keeper's tests.

It starts the keeper as the program does (ktvr-keeper SOCKET_FD PROGRAM
SETTINGS_FILE, the keeper's end of a SOCK_SEQPACKET pair inherited), or is
started again by the keeper (PROGRAM --locked, the socket in KTVR_KEEPER_FD),
and says what the test tells it through a FIFO; every message it gets or
sends goes to a log. It answers "ping" with "pong" unless told to be mute.

Usage: fake_wayland_program.py KEEPER SETTINGS_FILE
       fake_wayland_program.py --locked   (started again by the keeper)
FAKE_DIR (environment) holds:
  log       "PID < MESSAGE" for each message got, "PID > MESSAGE" for each sent
  commands  a FIFO, one command a line:
              password       sends "password VALUE", VALUE from the settings file
              plain RRGGBB   sends a screen of that colour alone
              field RRGGBB   sends a screen of that colour and one empty field
              mute           answers no "ping" from now on
              anything else  sent as it is (lock, unlock, hold, ...)
  pid       the process id of the latest one
  return    the colour a program started again shows (RRGGBB); it sends that
            screen and "lock" at once
  refuse    when there, a program started again says "refused" and ends
SETTINGS_FILE is kept in FAKE_DIR/settings for the one started again.
"""
import os
import select
import socket
import subprocess
import sys

fake_dir = os.environ["FAKE_DIR"]
me = os.getpid()


def log(line):
    with open(os.path.join(fake_dir, "log"), "a", encoding="utf-8", errors="replace") as f:
        f.write(f"{me} {line}\n")


def stored_password(settings):
    with open(settings, encoding="utf-8", errors="replace") as f:
        for line in f:
            if line.startswith("Xcryptpass="):
                return line[len("Xcryptpass="):].rstrip("\r\n")
    return ""


def screen(colour, field):
    message = f"screen {colour}"
    if field:
        # An empty field: only its box, its frame and the background show.
        message += "\nitem field none left - 300 280 200 40 000000 FFFFFF 10 "
    return message


def main():
    with open(os.path.join(fake_dir, "pid"), "w") as f:
        f.write(str(me))
    if sys.argv[1:] == ["--locked"]:
        sock = socket.socket(fileno=int(os.environ["KTVR_KEEPER_FD"]))
        settings = open(os.path.join(fake_dir, "settings")).read()
        returning = True
    else:
        keeper, settings = sys.argv[1], sys.argv[2]
        with open(os.path.join(fake_dir, "settings"), "w") as f:
            f.write(settings)
        sock, theirs = socket.socketpair(socket.AF_UNIX, socket.SOCK_SEQPACKET)
        subprocess.Popen([keeper, str(theirs.fileno()), os.path.abspath(__file__), settings],
                         pass_fds=[theirs.fileno()])
        theirs.close()
        returning = False

    def send(text):
        # Logged first: the keeper may end this process as soon as it has the message.
        log("> " + text.replace("\n", "\\n"))
        sock.send(text.encode())

    if returning and os.path.exists(os.path.join(fake_dir, "refuse")):
        # As the program does: it reads the hello and the password, then
        # finds it cannot lock.
        for _ in range(2):
            log("< " + sock.recv(65536).decode("utf-8", "replace"))
        send("refused")
        return
    if returning:
        colour = open(os.path.join(fake_dir, "return")).read().strip()
        send(screen(colour, False))
        send("lock")

    commands = os.open(os.path.join(fake_dir, "commands"), os.O_RDWR | os.O_NONBLOCK)
    pending = b""
    mute = False
    while True:
        ready, _, _ = select.select([sock, commands], [], [])
        if sock in ready:
            data = sock.recv(65536)
            if not data:
                log("< EOF")
                return
            text = data.decode("utf-8", "replace")
            log("< " + text.replace("\n", "\\n"))
            if text == "ping" and not mute:
                send("pong")
        if commands in ready:
            pending += os.read(commands, 4096)
            while b"\n" in pending:
                line, pending = pending.split(b"\n", 1)
                command = line.decode()
                if command == "password":
                    send("password " + stored_password(settings))
                elif command.startswith("plain "):
                    send(screen(command[6:], False))
                elif command.startswith("field "):
                    send(screen(command[6:], True))
                elif command == "mute":
                    mute = True
                elif command:
                    send(command)


main()
