"""What the GIMP plug-in's batch tests share: PNG files read and written
exactly (16-bit samples included), a GIMP configuration of its own whose
plug-in path holds the built plug-in, and gimp-console runs of Script-Fu."""

import os
import re
import struct
import subprocess
import zlib

# Colour type -> channels.
_CHANNELS = {0: 1, 2: 3, 4: 2, 6: 4}
_COLOUR_TYPE = {v: k for k, v in _CHANNELS.items()}


class Png:
    """Samples in rows of width * channels values."""

    def __init__(self, width, height, channels, depth, rows):
        self.width, self.height, self.channels, self.depth, self.rows = width, height, channels, depth, rows

    def pixel(self, x, y):
        c = self.channels
        return tuple(self.rows[y][x * c:(x + 1) * c])


def write_png(path, png):
    step = png.depth // 8
    raw = bytearray()
    for row in png.rows:
        raw.append(0)
        for v in row:
            raw += v.to_bytes(step, "big")

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", png.width, png.height, png.depth, _COLOUR_TYPE[png.channels], 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw)))
                  + chunk(b"IEND", b""))


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_png(path):
    """A non-interlaced 8- or 16-bit grey, grey + alpha, RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, idat = 8, b""
    while at < len(data):
        (length,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    assert depth in (8, 16) and colour in _CHANNELS and interlace == 0, (path, depth, colour, interlace)
    channels, step = _CHANNELS[colour], depth // 8
    bpp, stride = channels * step, width * channels * step
    raw, rows, prior = zlib.decompress(idat), [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prior[i], prior[i - bpp] if i >= bpp else 0
            line[i] = (line[i] + (0, a, b, (a + b) // 2, _paeth(a, b, c))[kind]) & 255
        rows.append([int.from_bytes(line[i:i + step], "big") for i in range(0, stride, step)])
        prior = line
    return Png(width, height, channels, depth, rows)


def test_image(width, height, channels, depth=8):
    """A picture with edges, gradients and texture, every channel distinct."""
    top = (1 << depth) - 1
    rows = []
    for y in range(height):
        row = []
        for x in range(width):
            values = [(x * 7 + y * 3) % 256, (x * x + y * 5) % 256, 255 * ((x // 9 + y // 7) % 2), (x * y) % 256]
            if channels <= 2:
                values = [(values[0] + values[1] + values[2]) // 3, 128 + (x * 5 - y * 3) % 128]
            for v in values[:channels]:
                row.append(v * top // 255 if depth == 8 else (v * 257 + x * 13 + y) % 65536)
        rows.append(row)
    return Png(width, height, channels, depth, rows)


class Gimp:
    """gimp-console-2.10 with a configuration folder of its own, in which the
    plug-in path adds a folder holding the built plug-in (in one folder of
    its own, as GIMP 2.10 wants)."""

    def __init__(self, folder, plugin):
        self.folder = folder = os.path.abspath(folder)
        config, plugins = os.path.join(folder, "gimp-config"), os.path.join(folder, "plug-ins")
        os.makedirs(os.path.join(plugins, "fx"), exist_ok=True)
        # The data folders it writes to on quitting.
        for data in ("gradients", "brushes", "patterns", "palettes", "tool-presets", "fonts"):
            os.makedirs(os.path.join(config, data), exist_ok=True)
        link = os.path.join(plugins, "fx", "fx")
        if not os.path.lexists(link):
            os.symlink(os.path.abspath(plugin), link)
        with open(os.path.join(config, "gimprc"), "w") as rc:
            rc.write('(plug-in-path "${gimp_plug_in_dir}/plug-ins:%s")\n' % plugins)
        self.env = dict(os.environ, GIMP2_DIRECTORY=config, LC_ALL="C.UTF-8")

    def command(self, batches, gui=False):
        args = ["gimp-2.10", "-s", "-d", "-f"] if gui else ["gimp-console-2.10", "-i", "-d", "-f"]
        for batch in list(batches) + ["(gimp-quit 0)"]:
            args += ["-b", batch]
        return args

    def run(self, batches, timeout=240):
        """Each batch is one -b: a failing one leaves the others to run."""
        done = subprocess.run(self.command(batches), env=self.env, capture_output=True, text=True, timeout=timeout)
        return done.returncode, done.stdout + done.stderr

    def start(self, batches, gui=False):
        """In a session of its own, so that its plug-ins end with it."""
        return subprocess.Popen(self.command(batches, gui), env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, text=True, start_new_session=True)


def scheme_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# (fx-case IN OUT SELECT APPLY): loads IN, selects, applies, exports OUT at
# the image's own precision (compression 9, no extra chunks).
CASE_PROCEDURE = """
(define (fx-export img drw out)
  (file-png-save2 RUN-NONINTERACTIVE img drw out out 0 9 0 0 0 0 0 0 0))
(define (fx-case in out select apply)
  (let* ((img (car (gimp-file-load RUN-NONINTERACTIVE in in)))
         (drw (car (gimp-image-get-active-drawable img))))
    (select img)
    (apply img drw)
    (fx-export img drw out)
    (gimp-image-delete img)))
"""


def fx_apply(fx, args):
    done = subprocess.run([fx, "apply", "--quiet"] + args, capture_output=True, text=True)
    assert done.returncode == 0, (args, done.stderr)


def window_titled(title):
    """The id and size of the window named `title` (on the display that
    DISPLAY names), or None."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    for line in tree.splitlines():
        found = re.match(r'\s*(0x[0-9a-f]+) "%s": .* (\d+)x(\d+)\+' % re.escape(title), line)
        if found:
            return found.group(1), int(found.group(2)), int(found.group(3))
    return None
