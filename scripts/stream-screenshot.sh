#!/usr/bin/env bash
# Screenshot of the Stream area for the README: runs the analyzer under Xvfb
# on a corpus stream, selects a unit and a syntax element with xdotool and
# grabs the screen with ImageMagick's import.
# usage: scripts/stream-screenshot.sh BUILD_DIR OUT.png [STREAM] [TAB_X TAB_Y]
set -euo pipefail
build=${1:-build}
out=${2:-docs/stream-screenshot.png}
stream=${3:-streams/ra_main.bin}
tab_x=${4:-}
tab_y=${5:-}
export ZENTRAVE_NO_NOTICE=1
xvfb-run -a -s "-screen 0 1600x1000x24" bash -c "
  '$build/app/zentrave' '$stream' &
  app=\$!
  sleep 5
  window=\$(xdotool search --sync --onlyvisible --name 'Zentrave|zentrave' | head -1)
  xdotool windowmove \$window 0 0 windowsize \$window 1600 1000
  sleep 1
  xdotool mousemove 120 ${ROW_Y:-700} click 1
  sleep 0.5
  xdotool mousemove ${ELEMENT_X:-900} ${ELEMENT_Y:-660} click 1
  sleep 0.5
  if [ -n '$tab_x' ]; then xdotool mousemove $tab_x $tab_y click 1; sleep 1; fi
  import -window root '$out'
  kill \$app
"
