# shellcheck shell=bash
# Print to File under a desktop's own compositor, done as a user does it: with a private CUPS scheduler
# and one ordinary queue, Print opens the print dialog over the main window; "Print to File (PDF)" is
# picked in its printer list with the keyboard, the file name it offers is kept as it is, and Print in
# the dialog writes the picture on show to a whole one-page PDF named after it, in the documents folder
# (or the home folder where there is none), while nothing goes to the queue. The program then goes on:
# Next shows another picture and Exit ends it cleanly.
#
# Sourced by the desktop tests after desktop-session.sh and the compositor's script, which defines,
# besides what desktop-session.sh lists:
#   desktop_box_facts PID   (as for desktop_check_error_box) the program's window other than the main one
#   desktop_press_keys NAME...  presses the keys (Clutter's names: Alt_L, n, End, Return) in order and
#                               releases them the other way round

# The program's "Print" dialog over AT-SPI, as a screen reader or switch access reaches it:
#   print_dialog field        prints the editable text whose label names the output file (nothing
#                             when there is none)
#   print_dialog press NAME   presses the push button NAME by its action; fails where there is none
print_dialog() {
  /usr/bin/python3 - "$@" <<'PY'
import sys
import pyatspi

def dialogs():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "frimble-colouring-pictures":
            for window in app:
                if window is not None and (window.name or "").startswith("Print"):
                    yield window

def field():
    for window in dialogs():
        for text in pyatspi.findAllDescendants(
                window, lambda o: o.getRole() == pyatspi.ROLE_TEXT and "file" in (o.name or "").lower()):
            t = text.queryText()
            return t.getText(0, t.characterCount)
    return ""

def press(name):
    for window in dialogs():
        for button in pyatspi.findAllDescendants(
                window, lambda o: o.getRole() == pyatspi.ROLE_PUSH_BUTTON and o.name == name):
            actions = button.queryAction()
            for i in range(actions.nActions):
                if actions.getName(i).lower() == "press":
                    return actions.doAction(i)
    return False

if sys.argv[1] == "field":
    try:
        print(field())
    except Exception:  # the dialog went away while it was read
        print("")
else:
    sys.exit(0 if press(sys.argv[2]) else 1)
PY
}

# Whether the file PDF is a whole PDF of one page (pdfinfo reads it to its end).
whole_pdf_of_one_page() {
  [ "$(pdfinfo "$1" 2>/dev/null | sed -n 's/^Pages: *//p')" = 1 ]
}

# Print to File in MODE (native or xwayland) on a copy of the program at APP (with its modules folder)
# whose data folder holds make_fixture_data's collection. FOLDER is documents (the home holds a
# Documents folder) or home (it holds none: the file goes to the home folder). WHAT names the run.
desktop_check_print() {
  local cups="$E2E_SCRATCH/cups-$3" status=0 harness="$E2E_DIR/../cups/cups-harness.sh"
  "$harness" start "$cups" $$ || { fail "$3: the private cupsd did not start"; return 1; }
  "$harness" add-queue "$cups" desk --default || { fail "$3: no queue could be added"; "$harness" stop "$cups"; return 1; }
  local -x CUPS_SERVER="$cups/cups.sock"
  rm -rf "$HOME/Documents"
  if [ "$4" = documents ]; then mkdir "$HOME/Documents"; fi
  desktop_print_run "$@" || status=$?
  "$harness" stop "$cups" || true
  rm -rf "$HOME/Documents" "$HOME/Splashscreen.pdf"
  return "$status"
}

desktop_print_run() {
  local mode=$1 app=$2 what=$3 folder=$4 cups="$E2E_SCRATCH/cups-$3" data deadline
  local expected="$HOME/Splashscreen.pdf"
  if [ "$folder" = documents ]; then expected="$HOME/Documents/Splashscreen.pdf"; fi
  data="$(dirname "$app")/Data"
  desktop_start_to_splash "$mode" "$app" "$what" || return 1
  local next_x=$((WIN_X + NEXT_L + NEXT_W / 2)) next_y=$((WIN_Y + NEXT_T + NEXT_H / 2))
  local exit_x=$((WIN_X + EXIT_L + EXIT_W / 2)) exit_y=$((WIN_Y + EXIT_T + EXIT_H / 2))

  # Print: the first click loads the printing module and asks CUPS for its queues.
  desktop_click $((WIN_X + PRINT_L + PRINT_W / 2)) $((WIN_Y + PRINT_T + PRINT_H / 2))
  if ! wait_until 60 desktop_box_facts "$APP_PID"; then
    desktop_shot "$E2E_ARTEFACTS/$what-no-dialog.png" || true
    fail "$what: no print dialog opened within 60 s of the click on Print (see $what-no-dialog.png)"
    return 1
  fi
  desktop_box_facts "$APP_PID"
  # Qt adds the program's title to the dialog's own, so no desktop numbers it as a second window
  # with the main window's caption.
  if [ "$BOX_TITLE" != "Print — $CAPTION" ]; then
    desktop_shot "$E2E_ARTEFACTS/$what-not-dialog.png" || true
    fail "$what: the click on Print opened a window titled \"$BOX_TITLE\", not the print dialog (see $what-not-dialog.png)"
    return 1
  fi
  pass "$what: the click on Print opened the dialog \"$BOX_TITLE\""
  if [ "$BOX_TRANSIENT" = yes ]; then
    pass "$what: the desktop holds the print dialog for the main window's transient child"
  else
    fail "$what: the desktop does not hold the print dialog for the main window's transient child"
  fi
  desktop_shot "$E2E_ARTEFACTS/$what-dialog.png" || true

  # The keyboard to the dialog, by a click on its bare face between Options and Print on its bottom
  # row (a click on its title bar may start a move that takes the keys); Alt+N, the mnemonic of the
  # printer list's label "Name:", takes the keyboard to the list, and End picks its last entry, Print
  # to File.
  local -a b
  read -r -a b <<<"$BOX_FRAME"
  desktop_click $((b[0] + b[2] * 2 / 5)) $((b[1] + b[3] - 25))
  desktop_press_keys Alt_L n
  desktop_press_keys End
  local offered=""
  deadline=$((SECONDS + 20))
  until [ "$offered" = "$expected" ] || ((SECONDS > deadline)); do
    sleep 0.5
    offered=$(print_dialog field)
  done
  desktop_shot "$E2E_ARTEFACTS/$what-print-to-file.png" || true
  if [ "$offered" = "$expected" ]; then
    pass "$what: Print to File offers \"$offered\""
  else
    fail "$what: Print to File offers \"$offered\", expected \"$expected\" (see $what-print-to-file.png)"
  fi

  # Print, with the file name as offered: the dialog's Print button pressed over AT-SPI, as switch
  # access presses it. Its place differs by desktop (KDE puts it before Cancel, GNOME after), and
  # Return has been seen to open the printer list again under GNOME's Wayland.
  print_dialog press Print || fail "$what: the print dialog's Print button could not be pressed over AT-SPI"
  deadline=$((SECONDS + 60))
  until ! desktop_box_facts "$APP_PID" && whole_pdf_of_one_page "$expected"; do
    ((SECONDS <= deadline)) || break
    program_still_up "$what" || return 1
    sleep 0.5
  done
  if desktop_box_facts "$APP_PID"; then
    desktop_shot "$E2E_ARTEFACTS/$what-after-print.png" || true
    fail "$what: a window titled \"$BOX_TITLE\" is still open 60 s after Print in the dialog (see $what-after-print.png)"
    stop_pid "$APP_PID" program
    forget_pid "$APP_PID"
    return 1
  fi
  pass "$what: Print closed the dialog"
  if whole_pdf_of_one_page "$expected"; then
    pass "$what: $expected is a whole PDF of one page"
  else
    fail "$what: no whole one-page PDF at $expected; PDF files in the home: $(find "$HOME" -name '*.pdf' -printf '%p ')"
  fi

  # The picture on the page: dark lines, upright as the portrait splash is, over most of the page.
  local page="$E2E_SCRATCH/$what-page" pw ph bw bh bx by
  if [ -f "$expected" ] && pdftoppm -r 20 -singlefile -png "$expected" "$page" 2>/dev/null; then
    cp "$page.png" "$E2E_ARTEFACTS/$what-page.png"
    read -r pw ph <<<"$("$IM_IDENTIFY" -format '%w %h' "$page.png")"
    read -r bw bh bx by <<<"$(SCREEN_W=$pw SCREEN_H=$ph dark_box "$page.png" "$pw" "$ph" 0 0)"
    if ((bw > 0 && bh > bw && bh * 2 > ph)); then
      pass "$what: the page shows the picture upright, its lines over ${bw}x${bh} of ${pw}x${ph} at ($bx,$by)"
    else
      fail "$what: the page's dark lines cover ${bw}x${bh} of ${pw}x${ph}, not the splash upright over most of it (see $what-page.png)"
    fi
  else
    fail "$what: pdftoppm rendered no page of $expected"
  fi

  # Nothing went to the queue.
  local jobs
  jobs="$(find "$cups/jobs" -type f -printf '%p ')$(lpstat -W all -o desk 2>/dev/null)"
  if [ -z "$jobs" ]; then
    pass "$what: nothing went to the queue"
  else
    fail "$what: the queue got a job: $jobs"
  fi

  # The program goes on: Next shows one of the other pages (the collection's order after the splash
  # is the folder's).
  program_still_up "$what" || return 1
  desktop_check_next_shows_another "$what" "$data" "$next_x" "$next_y"
  program_still_up "$what" || return 1
  desktop_click_exit "$what" "$exit_x" "$exit_y"
}
