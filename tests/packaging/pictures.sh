# shellcheck shell=bash
# What the package tests read from the editor's pictures (sourced). A picture is the 3D view (a
# --render PNG) or the root window with the view in it (an F12 screenshot, the view at 16,32).

# The share of the view's model columns that the model covers: in the second and third columns
# above the thumbnails (the first has the view's text over it), 512x192 at (256, 0) of the view,
# the pixels unlike the clear colour, read in the empty middle of the view. The sample's car,
# turning, covers 0.13 to 0.19 of them; a view without a model, or not drawn yet, 0. TGA rows are
# stored bottom-up, which the reader turns the right way up only when asked.
#   model_share PICTURE [VIEW_X VIEW_Y]
model_share() {
  local x=${2:-0} y=${3:-0} bg
  bg=$(convert "$1" -auto-orient -format "%[pixel:p{$((x + 384)),$((y + 250))}]" info: 2>/dev/null) || {
    echo 0
    return
  }
  convert "$1" -auto-orient -crop "512x192+$((x + 256))+$y" +repage -alpha off -fuzz 10% -transparent "$bg" \
    -alpha extract -format '%[fx:mean]' info: 2>/dev/null || echo 0
}

# Whether the picture shows the model (more than 0.01 of the columns).
#   shows_model PICTURE [VIEW_X VIEW_Y]
shows_model() { awk -v s="$(model_share "$@")" 'BEGIN { exit !(s > 0.01) }'; }
