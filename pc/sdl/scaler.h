// Sharp scaling on the host's processor: every window pixel is the average of
// the picture area it covers, so every picture row and column gets the same
// share of the window (to 1/256 of a pixel), sharp inside and softened only
// where two picture pixels meet. The same result as a whole-number scale up
// followed by a smooth scale down, without the large picture in between.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace pc {

class SharpScaler {
 public:
  // Scales the sw x sh picture `src` (`spitch` pixels a row, 0xAARRGGBB) to
  // dw x dh pixels at `dst` (`dpitch` pixels a row); alpha comes out opaque.
  void scale(const uint32_t* src, int sw, int sh, int spitch, uint32_t* dst, int dw, int dh, int dpitch);

  // The same from an 8-bit picture (`spitch` bytes a row) shown through
  // `colours` (256 opaque pixels), the colours looked up as the columns are
  // made. With `changed` (a flag for each of the sh rows), only the window
  // rows that show a changed picture row are made; the others are left as
  // the last call made them, which must have scaled a picture of the same
  // size, through the same colours, to the same place. The window rows made
  // go into `made` as [first, end) spans, in order.
  void scaleIndexed(const uint8_t* src, const uint32_t* colours, int sw, int sh, int spitch, uint32_t* dst, int dw,
                    int dh, int dpitch, const uint8_t* changed, std::vector<std::pair<int, int>>* made);

 private:
  // One axis: for output i, taps[first[i] .. first[i + 1]) as (source, weight
  // out of 256).
  struct Axis {
    int from = 0, to = 0;
    std::vector<int> first, source;
    std::vector<uint16_t> weight;
    void make(int from, int to);
  };
  // The window rows from the picture's rows scaled across (only those that
  // show a changed row, with `changed`).
  void scaleDown(uint32_t* dst, int dw, int dh, int dpitch, const uint8_t* changed,
                 std::vector<std::pair<int, int>>* made);
  Axis across, down;
  std::vector<uint32_t> rows;  // the picture's rows scaled across: sh x dw
  int rowsw = 0, rowsh = 0;    // the picture size `rows` was made for (indexed)
};

}  // namespace pc
