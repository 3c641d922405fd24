#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# make_demo_folder.sh <ksvmon executable> <folder>: a program folder that runs on the simulated
# network (four thermometers), reconnects by itself and has eight graphs linked. Files that are
# already there are kept, so the demo remembers what the user changed.
# First sight: four Pt100 sensors in baths 20 degrees apart (15 to 75 degC, 106 to 129 ohm), so
# that every R and T line lies apart from the others on one scale of -150 ... 150, and the
# shortest frame, 5 minutes.
set -euo pipefail
EXE=$1
DEMO=$2
mkdir -p "$DEMO"
cp -f "$EXE" "$DEMO/ksvmon"
if [ ! -f "$DEMO/ksvmon.ini" ]; then
  printf '%s\r\n' \
    '[Form]' 'width=1180' 'height=720' 'left=40' 'top=30' \
    '[App]' 'Adapter=1' 'Log=1' 'Polling_time=1' \
    '[PrevSettings]' 'LastAdapter=KSV Simulator #SIM0001' \
    '[Chart]' 'Frame=0' 'MaxY=150' 'RAxis=0' \
    '[Adapters]' 'A1=KSV Simulator' \
    '[Simulator]' 'Enabled=1' 'Product=KSV Simulator' 'Serial=SIM0001' \
    'Addresses=1A,1B,2C,2D' 'Temperature=15' 'Step=20' 'Ro=100' \
    > "$DEMO/ksvmon.ini"
fi
if [ ! -f "$DEMO/lnc.txt" ]; then
  # UTF-16 LE with its byte-order mark, CR LF after every line.
  { printf '\xff\xfe'
    printf '%s\r\n' 0000001A 'Термостат 1' 0000001B 'Термостат 2' \
                    0000002C 'Калибратор' 0000002D 'Контрольный' | iconv -f UTF-8 -t UTF-16LE
  } > "$DEMO/lnc.txt"
fi
if [ ! -f "$DEMO/lgc.txt" ]; then
  printf '%s\r\n' \
    '(00001a 1) ff0000 1' '(00001a 2) ff 1' '(00001b 1) ff00 1' '(00001b 2) 0 1' \
    '(00002c 1) ff00ff 1' '(00002c 2) ff0000 1' '(00002d 1) ff 1' '(00002d 2) ff00 1' \
    > "$DEMO/lgc.txt"
fi
