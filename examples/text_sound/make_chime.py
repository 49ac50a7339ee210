#!/usr/bin/env python3
"""Writes assets/project/chime.wav: a 0.4 s two-note chime, 8 kHz, 8-bit mono (about 3 KB)."""
import math
import struct
import wave

RATE = 8000
notes = [(660.0, 0.15), (880.0, 0.25)]
samples = bytearray()
for freq, seconds in notes:
    count = int(RATE * seconds)
    for i in range(count):
        fade = 1.0 - i / count
        value = math.sin(2 * math.pi * freq * i / RATE) * fade * 0.6
        samples.append(int(128 + 127 * value))

with wave.open("assets/project/chime.wav", "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(1)
    out.setframerate(RATE)
    out.writeframes(bytes(samples))
