#pragma once
// What a JPEG's header says of its planes, and the plain C frame that reads
// them raw (codec/jpeg_planes.cpp, codec/jpeg_transcode.cpp).

#include <cstddef>
#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace jpeg::detail {

constexpr int kMaxComponents = 3;
constexpr int kMaxStripRows = 2 * DCTSIZE;   // a strip of one iMCU row, at most 2 x 8 rows a component

// What the header says, read in a plain C frame.
struct Layout {
    int width = 0;
    int height = 0;
    int components = 0;
    bool planes_fit = false;       // grey, or YCbCr with chroma 1 or 2 times coarser each way
    int padded_width[kMaxComponents] = {};   // width_in_blocks x 8
    int padded_height[kMaxComponents] = {};  // iMCU rows x rows a component has in one
    int strip_rows[kMaxComponents] = {};     // v_samp_factor x 8
    int width_of[kMaxComponents] = {};       // downsampled size of each component
    int height_of[kMaxComponents] = {};
    int across[kMaxComponents] = {};         // luma samples a chroma sample covers across
    int down[kMaxComponents] = {};
};

// Where the planes go: padded buffers, one a component, made before the C frame.
struct Targets {
    unsigned char *data[kMaxComponents];
    std::size_t stride[kMaxComponents];
};

// Plain C frame for libjpeg's longjmp: nothing here has a destructor. Reads the
// header into *layout and, when targets is given, the planes into them.
// Returns 0, or 1 with message (JMSG_LENGTH_MAX bytes) set on a failure or a warning.
int run_decode(const std::string &bytes, Layout *layout, const Targets *targets, char *message);

}  // namespace jpeg::detail
