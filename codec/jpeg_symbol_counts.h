#pragma once
// The counting pass of libjpeg's Huffman optimisation, done faster: libjpeg
// walks all 63 coefficients of every block one by one; this walks only the
// block's non-zero coefficients, found from a mask. The symbols counted, and
// so the tables and the bytes written, are libjpeg's own.

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <jpegint.h>

namespace jpeg::detail {

struct ZigzagBits;

struct SymbolCounts {
    jpeg_entropy_encoder pub;             // first, as libjpeg's own entropy modules
    jpeg_entropy_encoder *own = nullptr;  // libjpeg's encoder, back in place after the pass
    long dc[NUM_HUFF_TBLS][257];
    long ac[NUM_HUFF_TBLS][257];
    int last_dc[MAX_COMPS_IN_SCAN];
    const ZigzagBits *zigzag = nullptr;   // natural-order masks to zigzag order
    std::size_t give_up_above = 0;        // above 0: stop once the coded data alone is sure to be larger
    bool gave_up = false;
    long mcus_between_checks = 0;         // how often the blocks counted so far are weighed
    long mcus_to_check = 0;
    long mcus_left = 0;                   // not counted yet
};

// Takes over the counting pass of an optimised single-scan encode; call right
// after jpeg_start_compress. Does nothing for an encode it does not fit. With
// counts.give_up_above set, the encode ends in an error with counts.gave_up
// once the coded data alone is sure to take more bytes: when the blocks
// counted so far could not be coded in fewer (weighed now and then on the way),
// or else when the tables are made.
void count_symbols_quickly(j_compress_ptr cinfo, SymbolCounts &counts);

}  // namespace jpeg::detail
