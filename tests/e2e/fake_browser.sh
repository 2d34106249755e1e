#!/bin/sh
# Stands in for the user's browser: xdg-open hands it the URL, it notes the URL.
printf '%s\n' "$1" >> "$RDK_E2E_OPENED"
