#!/usr/bin/env python3
"""Writes a large Delphi unit for the figures: filler routines of ordinary Pascal, CR LF breaks,
and then the whole sample unit, so the patched function sits at the very end of the file.

usage: make_big_unit.py <sample unit> <megabytes> <output>
"""
import sys

FILLER = (
    "procedure TFiller{n:06d}.Step(const Value: Integer);\r\n"
    "var\r\n"
    "  Index: Integer;\r\n"
    "begin\r\n"
    "  {{ keeps the running count of the viewer's requests }}\r\n"
    "  for Index := 0 to Value - 1 do\r\n"
    "    if FItems[Index] <> nil then\r\n"
    "      Inc(FCount)\r\n"
    "    else\r\n"
    "      FCount := 0;\r\n"
    "end;\r\n"
    "\r\n"
)


def main():
    sample_path, megabytes, output = sys.argv[1], float(sys.argv[2]), sys.argv[3]
    with open(sample_path, "rb") as f:
        sample = f.read()
    target = int(megabytes * 1024 * 1024) - len(sample)
    with open(output, "wb") as out:
        written = 0
        n = 0
        block = []
        while written < target:
            text = FILLER.format(n=n).encode("ascii")
            block.append(text)
            written += len(text)
            n += 1
            if len(block) == 4096:
                out.write(b"".join(block))
                block = []
        out.write(b"".join(block))
        out.write(sample)


if __name__ == "__main__":
    main()
