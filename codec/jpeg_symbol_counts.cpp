#include "codec/jpeg_symbol_counts.h"

#include <jerror.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// libjpeg-turbo exports it, without a declaration in its installed headers.
extern "C" void jpeg_gen_optimal_table(j_compress_ptr cinfo, JHUFF_TBL *htbl, long freq[]);

namespace jpeg::detail {

// The zigzag-order bits of each byte of a natural-order mask.
struct ZigzagBits {
    std::uint64_t of_byte[8][256];
};

namespace {

const ZigzagBits &zigzag_bits()
{
    static const ZigzagBits table = [] {
        ZigzagBits bits{};
        unsigned char zigzag_of[DCTSIZE2];
        for (int k = 0; k < DCTSIZE2; ++k)
            zigzag_of[jpeg_natural_order[k]] = static_cast<unsigned char>(k);
        for (int byte = 0; byte < 8; ++byte)
            for (int value = 0; value < 256; ++value)
                for (int bit = 0; bit < 8; ++bit)
                    if (value & (1 << bit))
                        bits.of_byte[byte][value] |= std::uint64_t{1} << zigzag_of[byte * 8 + bit];
        return bits;
    }();
    return table;
}

SymbolCounts &counts_of(j_compress_ptr cinfo) { return *reinterpret_cast<SymbolCounts *>(cinfo->entropy); }

int bits_of(int value)
{
    const unsigned magnitude = static_cast<unsigned>(std::abs(value));
    return magnitude ? 32 - __builtin_clz(magnitude) : 0;
}

// Bit k set for each coefficient k (natural order) that is not zero.
std::uint64_t nonzero_mask(const JCOEF *block)
{
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t zeros = 0;
    for (int quarter = 0; quarter < 4; ++quarter) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * quarter));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(block + 16 * quarter + 8));
        const __m128i packed = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        zeros |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(packed))) << (16 * quarter);
    }
    return ~zeros;
#else
    std::uint64_t mask = 0;
    for (int k = 0; k < DCTSIZE2; ++k)
        mask |= static_cast<std::uint64_t>(block[k] != 0) << k;
    return mask;
#endif
}

// The zigzag-order mask of a natural-order mask.
std::uint64_t zigzag_mask(std::uint64_t natural, const ZigzagBits &bits)
{
    std::uint64_t zigzag = 0;
    for (int byte = 0; byte < 8; ++byte)
        zigzag |= bits.of_byte[byte][(natural >> (8 * byte)) & 0xFF];
    return zigzag;
}

// The symbols of one block, as libjpeg's htest_one_block counts them.
void count_block(j_compress_ptr cinfo, const SymbolCounts &counts, const JCOEF *block, int last_dc, long *dc,
                 long *ac)
{
    const int max_bits = cinfo->data_precision + 2;
    const int dc_bits = bits_of(block[0] - last_dc);
    if (dc_bits > max_bits + 1)
        ERREXIT(cinfo, JERR_BAD_DCT_COEF);
    ++dc[dc_bits];
    std::uint64_t zigzag = zigzag_mask(nonzero_mask(block) & ~std::uint64_t{1}, *counts.zigzag);
    int last = 0;
    for (; zigzag; zigzag &= zigzag - 1) {
        const int k = __builtin_ctzll(zigzag);
        int run = k - last - 1;
        for (; run > 15; run -= 16)
            ++ac[0xF0];
        const int bits = bits_of(block[jpeg_natural_order[k]]);
        if (bits > max_bits)
            ERREXIT(cinfo, JERR_BAD_DCT_COEF);
        ++ac[(run << 4) + bits];
        last = k;
    }
    if (last < DCTSIZE2 - 1)
        ++ac[0];
}

// The fewest bits any prefix code can take for the symbols counted in freq
// (their entropy), their extra bits (the low four bits of a symbol) included.
double least_bits(const long *freq)
{
    double total = 0;
    double extra = 0;
    double sum_f_log_f = 0;
    for (int symbol = 0; symbol < 256; ++symbol)
        if (const long f = freq[symbol]; f > 0) {
            total += static_cast<double>(f);
            extra += static_cast<double>(f) * (symbol & 15);
            sum_f_log_f += static_cast<double>(f) * std::log2(static_cast<double>(f));
        }
    return total > 0 ? extra + total * std::log2(total) - sum_f_log_f : 0;
}

// Calls each table of the scan once, with its counts.
template <typename Each>
void for_each_table(j_compress_ptr cinfo, SymbolCounts &counts, Each &&each)
{
    bool did_dc[NUM_HUFF_TBLS] = {};
    bool did_ac[NUM_HUFF_TBLS] = {};
    for (int ci = 0; ci < cinfo->comps_in_scan; ++ci) {
        const jpeg_component_info *component = cinfo->cur_comp_info[ci];
        const int dc = component->dc_tbl_no;
        const int ac = component->ac_tbl_no;
        if (!did_dc[dc])
            each(cinfo->dc_huff_tbl_ptrs[dc], counts.dc[dc]);
        if (!did_ac[ac])
            each(cinfo->ac_huff_tbl_ptrs[ac], counts.ac[ac]);
        did_dc[dc] = did_ac[ac] = true;
    }
}

// Ends the encode when the symbols counted so far cannot be coded in the bytes allowed.
void give_up_when_sure(j_compress_ptr cinfo)
{
    SymbolCounts &counts = counts_of(cinfo);
    // Every block still to come takes a DC and at least one AC code, a bit each at least.
    double least = 2.0 * static_cast<double>(counts.mcus_left) * cinfo->blocks_in_MCU;
    for_each_table(cinfo, counts, [&least](JHUFF_TBL *, const long *freq) { least += least_bits(freq); });
    // A hair under, so that rounding never makes it more than it is.
    if (least * (1 - 1e-9) / 8 > static_cast<double>(counts.give_up_above) + 1) {
        counts.gave_up = true;
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

boolean count_mcu(j_compress_ptr cinfo, JBLOCKROW *mcu)
{
    SymbolCounts &counts = counts_of(cinfo);
    for (int blkn = 0; blkn < cinfo->blocks_in_MCU; ++blkn) {
        const int ci = cinfo->MCU_membership[blkn];
        const jpeg_component_info *component = cinfo->cur_comp_info[ci];
        const JCOEF *block = mcu[blkn][0];
        count_block(cinfo, counts, block, counts.last_dc[ci], counts.dc[component->dc_tbl_no],
                    counts.ac[component->ac_tbl_no]);
        counts.last_dc[ci] = block[0];
    }
    --counts.mcus_left;
    if (counts.give_up_above > 0 && --counts.mcus_to_check == 0) {
        counts.mcus_to_check = counts.mcus_between_checks;
        give_up_when_sure(cinfo);
    }
    return TRUE;
}

// Bits the symbols counted in freq take with table, their extra bits
// included (the low four bits of a symbol give their count).
std::size_t coded_bits(const JHUFF_TBL &table, const long *freq)
{
    std::size_t bits = 0;
    int symbol = 0;
    for (int length = 1; length <= 16; ++length)
        for (int i = 0; i < table.bits[length]; ++i, ++symbol) {
            const int value = table.huffval[symbol];
            bits += static_cast<std::size_t>(freq[value]) * static_cast<std::size_t>(length + (value & 15));
        }
    return bits;
}

// The optimal tables from the counts, as libjpeg's finish_pass_gather makes
// them; libjpeg's encoder goes back in place for the output pass.
void make_tables(j_compress_ptr cinfo)
{
    SymbolCounts &counts = counts_of(cinfo);
    cinfo->entropy = counts.own;
    std::size_t bits = 0;
    for_each_table(cinfo, counts, [cinfo, &bits](JHUFF_TBL *&table, long *freq) {
        if (!table)
            table = jpeg_alloc_huff_table(reinterpret_cast<j_common_ptr>(cinfo));
        long counted[257];
        std::memcpy(counted, freq, sizeof counted);   // the library changes freq
        jpeg_gen_optimal_table(cinfo, table, freq);
        bits += coded_bits(*table, counted);
    });
    if (counts.give_up_above > 0 && bits / 8 > counts.give_up_above) {
        counts.gave_up = true;
        ERREXIT(cinfo, JERR_FILE_WRITE);
    }
}

}  // namespace

void count_symbols_quickly(j_compress_ptr cinfo, SymbolCounts &counts)
{
    // One interleaved Huffman scan, no restarts: then the first pass counts every symbol.
    if (!cinfo->optimize_coding || cinfo->arith_code || cinfo->restart_interval != 0 || cinfo->num_scans > 1 ||
        cinfo->progressive_mode || cinfo->comps_in_scan != cinfo->num_components)
        return;
    std::memset(counts.dc, 0, sizeof counts.dc);
    std::memset(counts.ac, 0, sizeof counts.ac);
    std::memset(counts.last_dc, 0, sizeof counts.last_dc);
    counts.zigzag = &zigzag_bits();
    // Weighed sixteen times on the way through the picture.
    counts.mcus_between_checks = std::max(1L, static_cast<long>(cinfo->MCUs_per_row) * cinfo->MCU_rows_in_scan / 16);
    counts.mcus_to_check = counts.mcus_between_checks;
    counts.mcus_left = static_cast<long>(cinfo->MCUs_per_row) * cinfo->MCU_rows_in_scan;
    counts.own = cinfo->entropy;
    counts.pub.start_pass = counts.own->start_pass;
    counts.pub.encode_mcu = count_mcu;
    counts.pub.finish_pass = make_tables;
    cinfo->entropy = &counts.pub;
}

}  // namespace jpeg::detail
