# An answer of more than a megabyte reaches the page whole: 2,000 ideas whose titles are 198
# characters, mostly three-byte ones, make a listing of about 1.4 MB of JSON. The probe page
# reads it back and adds "probe: large answer whole" when every title came as it was written.
# printf -v: 2,000 command substitutions would fork 2,000 shells, seconds of a busy machine.
printf -v filler '大%.0s' {1..180}
requests=()
for ((i = 0; i < 2000; i++)); do
  printf -v request '{"id":%d,"cmd":"idea_add","args":{"title":"probe: large %d %s","body":""}}' "$i" "$i" "$filler"
  requests+=("$request")
done
requests+=('{"id":2000,"cmd":"idea_add","args":{"title":"probe: large answer of 2000","body":""}}')
make_vault probe-large "${requests[@]}"
start probe-large "$bin/lumeno-probe" probe-large
probe_ready
"$bin/send-close-request" "$(main_window)"
finish probe-large
backed_up_titles | grep -qx "probe: large answer whole" || fail "the listing of more than a megabyte did not reach the page whole"
