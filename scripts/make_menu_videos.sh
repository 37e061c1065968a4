#!/usr/bin/env bash
# Makes the main menu's clips and thumbnail pictures with the game itself: each film set is filmed for one
# period in a hidden window (build/release/undead-trail --film), then encoded with the ffmpeg command-line
# tool into a looping WebM/VP8 clip of 480 x 270 under content/videos/, and its first frame becomes the
# thumbnail picture content/pictures/thumb_<name>.png. Needs a display (run under Xvfb without one).
#   bash scripts/make_menu_videos.sh [path/to/undead-trail]
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
game="${1:-build/release/undead-trail}"
[ -x "$game" ] || { echo "make_menu_videos: no game binary at $game (build the release preset)" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "make_menu_videos: the ffmpeg command-line tool is missing" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p content/videos content/pictures
for name in train_1 train_2 train_3 shelter_1 shelter_2 shelter_3; do
  UT_AUDIO=null "$game" --film "$name" --film-dir "$work/$name" --prefs "$work/prefs.db" >/dev/null
  # Key frames every second, so seeking stays cheap; the clip is exactly one period, so it loops clean.
  ffmpeg -hide_banner -loglevel error -y -framerate 25 -i "$work/$name/frame_%04d.png" \
    -c:v libvpx -pix_fmt yuv420p -b:v 560k -crf 12 -g 25 -auto-alt-ref 0 -an "content/videos/$name.webm"
  ffmpeg -hide_banner -loglevel error -y -i "$work/$name/frame_0000.png" -vf scale=200:112 \
    "content/pictures/thumb_$name.png"
  size=$(stat -c %s "content/videos/$name.webm")
  if [ "$size" -gt 409600 ]; then
    echo "make_menu_videos: content/videos/$name.webm is $size bytes, over 400 KB" >&2
    exit 1
  fi
  echo "content/videos/$name.webm: $size bytes"
done
