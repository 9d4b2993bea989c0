# Checks on the screenshots of a window test, sourced by the click tests. Needs $work.
#   check_screens NAME...   each NAME.png exists, is 1280x720 and is not one flat colour, and
#                           each differs from the one before it
#   check_pixel FILE X Y PATTERN WHAT   the colour "r,g,b" at X,Y matches the case PATTERN

fail() { echo "FAIL: $*"; exit 1; }

check_screens() {
  before=
  for shot in "$@"; do
    [ -s "$work/$shot.png" ] || fail "$shot.png was not written"
    size=$(identify -format "%wx%h" "$work/$shot.png")
    [ "$size" = "1280x720" ] || fail "$shot.png is $size, not 1280x720"
    spread=$(convert "$work/$shot.png" -colorspace Gray -format "%[fx:standard_deviation*1000]" info:)
    [ "${spread%.*}" -gt 20 ] || fail "$shot.png is blank (spread $spread)"
    if [ -n "$before" ]; then
      # compare exits 1 when the pictures differ; the pixel count goes to stderr.
      n=$(compare -metric AE -fuzz 2% "$work/$before.png" "$work/$shot.png" null: 2>&1 || true)
      [ "${n%.*}" -gt 10000 ] || fail "$before.png and $shot.png are the same screen ($n pixels differ)"
    fi
    before=$shot
  done
}

check_pixel() {
  pixel=$(convert "$work/$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:)
  # shellcheck disable=SC2254
  case $pixel in
    $4) ;;
    *) fail "$5 at $2,$3 of $1 (colour $pixel)" ;;
  esac
}
