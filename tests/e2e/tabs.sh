#!/usr/bin/env bash
# Every tab keeps its own text, and every page is reached by keyboard alone as well as by
# a click; closing asks about each modified page in page order.
source "$(dirname "$0")/harness.sh"
start_x
start_app

type_text "page one"
keys alt+f n alt+f n
click_tab 2
type_text "page three"
expect_page 'page three' "typing on the third page"
shot third-page
click_tab 0
expect_page 'page one\n' "a click back on the first tab (a page shown again ends in a break)"
shot first-page-again

# By keyboard alone: Ctrl+PageDown and Ctrl+PageUp through the pages, wrapping at the first;
# Tab into the strip, where Home chooses the first page, and Shift+Tab back into its text;
# Shift+F10 opens the context menu.
keys ctrl+Next
wait_for 5 tab_selected 1 || fail "Ctrl+PageDown did not show the second page"
keys ctrl+Prior ctrl+Prior
wait_for 5 tab_selected 2 || fail "Ctrl+PageUp on the first page did not show the last"
expect_page 'page three\n' "the last page, by Ctrl+PageUp"
keys Tab Home
sleep 0.3
shot strip-has-the-keyboard # the tab with the keyboard is marked, which tab_selected misreads
keys shift+Tab
wait_for 5 tab_selected 0 || fail "Home in the strip did not show the first page"
expect_page 'page one\n' "the first page, chosen in the strip"
keys shift+F10
wait_for 5 menu_window || fail "Shift+F10 did not open the context menu"
keys Escape
wait_for 5 menu_gone || fail "Escape did not close the context menu"

keys alt+F4
answer_box "Warning" alt+n # about the first page
answer_box "Warning" alt+n # about the third page
expect_exit
expect_quiet_log
echo "tabs: passed"
