#!/usr/bin/env python3
"""Draws the program's pictures as 16-colour XPM files: the program icon, the
six command-button pictures (32 x 32 and 16 x 16 each) and the lock screen's
mouse cursor. Run it again after changing a drawing; the XPM files it writes
are what the program is built with."""
import math

PALETTE = {  # the 16 VGA colours
    ' ': 'None', 'k': '#000000', 'r': '#800000', 'g': '#008000', 'y': '#808000',
    'b': '#000080', 'm': '#800080', 'c': '#008080', 'l': '#C0C0C0', 'd': '#808080',
    'R': '#FF0000', 'G': '#00FF00', 'Y': '#FFFF00', 'B': '#0000FF', 'M': '#FF00FF',
    'C': '#00FFFF', 'W': '#FFFFFF',
}


class Canvas:
    def __init__(self, n=32):
        self.n = n
        self.px = [[' '] * n for _ in range(n)]

    def set(self, x, y, c):
        if 0 <= x < self.n and 0 <= y < self.n:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c, fill=True):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                if fill or x in (x0, x1) or y in (y0, y1):
                    self.set(x, y, c)

    def disc(self, cx, cy, r, c, inner=-1.0):
        for y in range(self.n):
            for x in range(self.n):
                d = math.hypot(x - cx, y - cy)
                if inner < d <= r:
                    self.set(x, y, c)

    def line(self, x0, y0, x1, y1, c, w=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0), 1) * 2)
        for i in range(steps + 1):
            x = x0 + (x1 - x0) * i / steps
            y = y0 + (y1 - y0) * i / steps
            for dx in range(w):
                for dy in range(w):
                    self.set(round(x) + dx, round(y) + dy, c)

    def half(self):
        out = Canvas(self.n // 2)
        for y in range(out.n):
            for x in range(out.n):
                block = [self.px[2 * y + j][2 * x + i] for j in (0, 1) for i in (0, 1)]
                solid = [c for c in block if c != ' ']
                out.px[y][x] = max(set(solid), key=solid.count) if len(solid) >= 2 else ' '
        return out

    def xpm(self, name, hotspot=None):
        used = sorted({c for row in self.px for c in row})
        head = f'"{self.n} {self.n} {len(used)} 1' + (f' {hotspot[0]} {hotspot[1]}' if hotspot else '') + '",'
        lines = ['/* XPM */', f'static const char *{name}[] = {{', head]
        lines += [f'"{c} c {PALETTE[c]}",' for c in used]
        lines += ['"' + ''.join(row) + '",' for row in self.px]
        lines[-1] = lines[-1].rstrip(',')
        lines.append('};')
        return '\n'.join(lines) + '\n'


def padlock(c, body='y', shackle='l', x=6):
    c.disc(x + 10, 11, 8, shackle, inner=5)
    c.rect(x + 2, 11, x + 4, 15, shackle)
    c.rect(x + 16, 11, x + 18, 15, shackle)
    c.rect(x, 14, x + 20, 29, body)
    c.rect(x, 14, x + 20, 29, 'k', fill=False)
    c.disc(x + 10, 20, 2, 'k')
    c.rect(x + 9, 21, x + 11, 25, 'k')


def program_icon():
    # Transparent around the padlock, so that it sits on any tray, title bar
    # or window; a white shackle outlined in black shows on light and dark.
    c = Canvas()
    c.disc(16, 11, 9, 'k', inner=4)
    c.rect(7, 11, 11, 16, 'k')
    c.rect(21, 11, 25, 16, 'k')
    padlock(c, body='Y', shackle='W', x=6)
    return c


def lock_system():
    c = Canvas()
    padlock(c)
    return c


def password():
    c = Canvas()
    c.disc(9, 16, 7, 'Y')
    c.disc(9, 16, 7, 'k', inner=6)
    c.disc(8, 16, 2, 'k')
    c.rect(15, 15, 29, 17, 'Y')
    c.rect(23, 18, 24, 21, 'Y')
    c.rect(27, 18, 28, 22, 'Y')
    return c


def options():
    c = Canvas()
    for i in range(8):
        a = i * math.pi / 4
        c.line(16, 16, 16 + 13 * math.cos(a), 16 + 13 * math.sin(a), 'd', w=3)
    c.disc(16, 16, 9, 'l')
    c.disc(16, 16, 9, 'k', inner=8)
    c.disc(16, 16, 3, 'W')
    return c


def update():
    c = Canvas()
    c.disc(16, 16, 13, 'g')
    c.rect(13, 7, 19, 18, 'W')
    for i in range(7):
        c.rect(9 + i, 18 + i, 23 - i, 18 + i, 'W')
    return c


def reports():
    c = Canvas()
    c.rect(6, 2, 25, 29, 'W')
    c.rect(6, 2, 25, 29, 'k', fill=False)
    for y in (7, 11, 15, 19, 23):
        c.line(9, y, 22, y, 'b')
    c.rect(16, 21, 22, 26, 'R')
    return c


def about():
    c = Canvas()
    c.disc(16, 16, 13, 'B')
    c.rect(14, 7, 17, 10, 'W')
    c.rect(14, 13, 17, 25, 'W')
    c.rect(12, 13, 14, 14, 'W')
    c.rect(12, 24, 19, 25, 'W')
    return c


def cursor():
    c = Canvas()
    c.disc(16, 15, 9, 'k', inner=7)
    c.line(16, 2, 16, 28, 'k')
    c.line(3, 15, 29, 15, 'k')
    c.set(16, 15, 'R')
    return c


if __name__ == '__main__':
    pictures = {'ktvr': program_icon, 'lock_system': lock_system, 'password': password,
                'options': options, 'update': update, 'reports': reports, 'about': about}
    for name, draw in pictures.items():
        big = draw()
        open(f'{name}32.xpm', 'w').write(big.xpm(f'{name}32'))
        open(f'{name}16.xpm', 'w').write(big.half().xpm(f'{name}16'))
    open('lock_cursor.xpm', 'w').write(cursor().xpm('lock_cursor', hotspot=(16, 15)))
