#!/usr/bin/env bash
# Every tab keeps its own text; closing asks about each modified page in page order.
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

keys alt+F4
answer_box "Warning" alt+n # about the first page
answer_box "Warning" alt+n # about the third page
expect_exit
expect_quiet_log
echo "tabs: passed"
