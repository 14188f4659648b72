"""The two pictures the web test compares: the headless front end's PNG shot and the page's canvas,
each as the screen's rows of 0/1 (1 for the ink)."""
import zlib

WIDTH, HEIGHT = 640, 200


class BadShot(Exception):
    pass


def read_png_bits(path):
    """The headless front end's shot (a 1-bit grey PNG) as rows of 0/1, 1 for the ink (black)."""
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise BadShot(f"{path} is not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        n = int.from_bytes(data[pos:pos + 4], "big")
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        if kind == b"IHDR":
            header = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + n
    width, height = int.from_bytes(header[0:4], "big"), int.from_bytes(header[4:8], "big")
    if (width, height, header[8], header[9], header[12]) != (WIDTH, HEIGHT, 1, 0, 0):
        raise BadShot(f"{path}: not a 640x200 1-bit grey PNG")
    raw, stride, rows, prior = zlib.decompress(idat), WIDTH // 8, [], bytes(WIDTH // 8)
    for y in range(HEIGHT):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a, b, c = line[i - 1] if i else 0, prior[i], prior[i - 1] if i else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        prior = bytes(line)
        rows.append("".join("0" if (line[x // 8] >> (7 - x % 8)) & 1 else "1" for x in range(WIDTH)))
    return rows


# Reads the canvas back: each screen pixel must be one square block of the scale in the ink or the
# glass colour of the palette. The screen's rows as 0/1 strings, or a sentence saying what is wrong.
CANVAS_BITS = """(function(ink, glass) {
  var c = document.getElementById('screen'), s = page.scale;
  if (c.width !== 640 * s || c.height !== 200 * s) return 'the canvas is ' + c.width + 'x' + c.height + ' at scale ' + s;
  var d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data, rows = [];
  function same(p, q) { return d[p] === d[q] && d[p + 1] === d[q + 1] && d[p + 2] === d[q + 2]; }
  for (var y = 0; y < 200; ++y) {
    var row = '';
    for (var x = 0; x < 640; ++x) {
      var p = (y * s * c.width + x * s) * 4, rgb = [d[p], d[p + 1], d[p + 2]];
      var isInk = rgb.join() === ink.join();
      if (!isInk && rgb.join() !== glass.join()) return 'pixel ' + x + ',' + y + ' is ' + rgb;
      for (var dy = 0; dy < s; ++dy)
        for (var dx = 0; dx < s; ++dx)
          if (!same(p, ((y * s + dy) * c.width + x * s + dx) * 4)) return 'pixel ' + x + ',' + y + ' is no square block';
      row += isInk ? '1' : '0';
    }
    rows.push(row);
  }
  return rows;
})(%s, %s)"""
