#!/bin/sh
# Writes the demo's sounds with sox (the same sound on every run; the Vorbis stream serials differ):
#   v1/Assets/ResSource/Sound/LoginMusic.ogg  8 s of a soft C major chord with a slow tremolo, looped
#                                            under the login window
#   v1/Assets/ResSource/Sound/Click.ogg      a 60 ms square-wave tick for the login button
#   v1/Assets/ResSource/Sound/Hit.ogg        a 0.3 s thud (low noise with a 90 Hz tone) for the battle's hit
# Then run tools/sync_shared.sh so v2 gets the same files.
set -eu
cd "$(dirname "$0")/../v1/Assets/ResSource"
mkdir -p Sound
sox -D -n -r 44100 -c 1 Sound/LoginMusic.ogg synth 8 sine 261.63 sine 329.63 sine 392.00 \
    remix - tremolo 0.5 40 fade 0 8 0.05 norm -6
sox -D -n -r 44100 -c 1 Sound/Click.ogg synth 0.06 square 1800 fade 0 0.06 0.04 norm -3
sox -D -n -r 44100 -c 1 Sound/Hit.ogg synth 0.3 brownnoise synth 0.3 sine mix 90 fade 0 0.3 0.25 norm -3
