#!/usr/bin/env python3
"""Draws the two onboarding videos frame by frame as SVG and encodes them with ffmpeg (VP9 in MP4).

    python3 scripts/make-onboarding-videos.py      # needs ffmpeg with librsvg and libvpx (Debian's ffmpeg)

VP9 is decoded by gst-plugins-good's libvpx decoder: playing the videos loads no libav, whose libraries
(about 40 MiB resident) would stay in the process after the onboarding.

Writes resources/videos/onboarding-experimental-features.mp4 and onboarding-accessibility.mp4. Each video
fades in from and out to its background, so the player's loop shows no jump.
"""
import pathlib
import subprocess
import sys
import tempfile
from xml.sax.saxutils import escape

W, H, FPS = 640, 360, 15
ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "resources" / "videos"
VIOLET, BLUE, GRAY, INK = "#9E84F8", "#007AFF", "#8E8E93", "#1C1C1E"
FONT = "font-family='DejaVu Sans, sans-serif'"


def svg(body):
    return (f"<svg xmlns='http://www.w3.org/2000/svg' width='{W}' height='{H}' viewBox='0 0 {W} {H}'>"
            f"<rect width='{W}' height='{H}' fill='#EEEAFE'/>{body}</svg>")


def window(x, y, w, h, title):
    return (f"<rect x='{x}' y='{y}' width='{w}' height='{h}' rx='12' fill='#FFFFFF'/>"
            f"<rect x='{x}' y='{y}' width='{w}' height='34' rx='12' fill='#F2F2F4'/>"
            f"<rect x='{x}' y='{y + 22}' width='{w}' height='12' fill='#F2F2F4'/>"
            f"<text x='{x + w / 2}' y='{y + 22}' {FONT} font-size='13' fill='{GRAY}' text-anchor='middle'>"
            f"{escape(title)}</text>")


def text(x, y, s, size=17, color=INK, anchor="start", weight="normal"):
    return (f"<text x='{x}' y='{y}' {FONT} font-size='{size}' fill='{color}' text-anchor='{anchor}' "
            f"font-weight='{weight}' xml:space='preserve'>{escape(s)}</text>")


def fade(t, length=6.0):
    # The first and last half second fade from and to the background, so the loop shows no jump.
    cover = max(0.0, 1 - t * 2, (t - (length - 0.5)) * 2)
    return f"<rect width='{W}' height='{H}' fill='#EEEAFE' opacity='{min(cover, 1.0):.2f}'/>" if cover > 0 else ""


def experimental_features():
    typed = "Thanks for the quick"
    rest_of_line, next_line = " reply, I will send", "the report by Friday."
    frames = []
    for f in range(6 * FPS):
        t = f / FPS
        shown = typed[: min(len(typed), int(t * 9))]
        accepted = t >= 4.0
        suggesting = 2.5 <= t < 4.0
        body = window(40, 30, 560, 300, "Mail")
        body += text(70, 100, "To: team@example.org", 14, GRAY)
        body += "<rect x='70' y='112' width='500' height='1' fill='#E4E4E8'/>"
        tail = "#B0B0B8" if suggesting else INK
        line = f"<tspan fill='{INK}'>{escape(shown)}</tspan>"
        if suggesting or accepted:
            line += f"<tspan fill='{tail}'>{escape(rest_of_line)}</tspan>"
            body += text(70, 190, next_line, 17, tail)
        body += f"<text x='70' y='160' {FONT} font-size='17' xml:space='preserve'>{line}</text>"
        if not accepted and int(t * 2) % 2 == 0:
            caret_x = 70 + len(shown) * 17 * 0.51  # DejaVu Sans runs about half an em per character here
            body += f"<rect x='{caret_x:.1f}' y='144' width='2' height='22' fill='{BLUE}'/>"
        if suggesting:
            glow = min(1.0, (t - 2.5) * 2)
            body += (f"<g opacity='{glow:.2f}'><rect x='448' y='250' width='118' height='46' rx='10' fill='{VIOLET}'/>"
                     + text(507, 279, "Tab \u21e5", 17, "#FFFFFF", "middle", "bold") + "</g>")
        if accepted:
            body += text(70, 250, "\u2713 Suggestion inserted", 15, "#34C759")
        body += fade(t)
        frames.append(svg(body))
    return frames


def accessibility():
    frames = []
    total = 6 * FPS
    for f in range(total):
        t = f / FPS
        on = t >= 2.6
        body = window(60, 30, 520, 300, "Accessibility")
        body += text(90, 90, "Assistive technologies", 18, INK, weight="bold")
        body += text(90, 116, "Let applications read and follow text fields.", 14, GRAY)
        body += f"<rect x='90' y='140' width='460' height='64' rx='10' fill='#F6F6F8'/>"
        body += f"<rect x='104' y='152' width='40' height='40' rx='10' fill='{VIOLET}'/>"
        body += ("<path fill='#FFFFFF' d='M124 158 C126 167 129 170 138 172 C129 174 126 177 124 186 "
                 "C122 177 119 174 110 172 C119 170 122 167 124 158 Z'/>")
        body += text(158, 178, "TavolinAI", 17)
        knob = 0 if not on else min(1.0, (t - 2.6) * 4)
        track = "#34C759" if on else "#D1D1D6"
        body += f"<rect x='480' y='158' width='52' height='30' rx='15' fill='{track}'/>"
        body += f"<circle cx='{495 + 22 * knob:.1f}' cy='173' r='12' fill='#FFFFFF'/>"
        if on:
            body += text(90, 250, "\u2713 TavolinAI can now read the selected text", 15, "#34C759")
        # The pointer travels to the switch, clicks, and leaves.
        if t < 2.4:
            k = t / 2.4
            px, py = 300 + (505 - 300) * k, 300 + (180 - 300) * k
        elif t < 3.2:
            px, py = 505, 180
        else:
            k = min(1.0, (t - 3.2) / 2.0)
            px, py = 505 + (300 - 505) * k, 180 + (300 - 180) * k
        press = 2.4 <= t < 2.8
        body += (f"<g transform='translate({px:.1f} {py:.1f}) scale({0.9 if press else 1})'>"
                 "<path d='M0 0 L0 22 L6 16 L10 26 L14 24 L10 15 L18 15 Z' fill='#111' stroke='#FFF' "
                 "stroke-width='1.5'/></g>")
        body += fade(t)
        frames.append(svg(body))
    return frames


def encode(name, frames):
    with tempfile.TemporaryDirectory() as work:
        for i, frame in enumerate(frames):
            pathlib.Path(work, f"f{i:03d}.svg").write_text(frame)
        OUT.mkdir(parents=True, exist_ok=True)
        target = OUT / f"{name}.mp4"
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-framerate", str(FPS), "-i", f"{work}/f%03d.svg",
                        "-c:v", "libvpx-vp9", "-crf", "32", "-b:v", "0", "-deadline", "best", "-pix_fmt", "yuv420p",
                        "-an", str(target)], check=True)
        print(f"{target.relative_to(ROOT)}: {target.stat().st_size // 1024} KB")


def main():
    encode("onboarding-experimental-features", experimental_features())
    encode("onboarding-accessibility", accessibility())


if __name__ == "__main__":
    sys.exit(main())
