// Equal objects merged before a save, in one pass over the objects: pdf_write
// merges them itself at garbage level 3 (streams too at 4) by comparing every
// object with every object before it, which takes minutes on a long booklet.
//
// The result is the library's: each object equal to an earlier one (as
// pdf_objcmp compares them; a stream with its data, and only at level 4) is
// replaced by the first of them wherever it is referenced; the save at level
// 2 then drops the copies and renumbers what is left. Only the page tree is
// left as it is: two equal pages merged into one would be one page listed
// twice, which turns as one.

#include "mupdf/mupdf_internal.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace mu {

namespace {

constexpr int kHashDepth = 64;   // deeper parts are left to pdf_objcmp

std::uint64_t mix(std::uint64_t h, std::uint64_t v)
{
    h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 29);
}

std::uint64_t hash_bytes(std::uint64_t h, const unsigned char *p, std::size_t n)
{
    std::uint64_t word = 0;
    std::size_t i = 0;
    // Long data (a scan's picture) in four independent lanes, so that their
    // multiplies overlap: a chain of one lane waits on each multiply.
    if (n >= 64) {
        std::uint64_t lane[4] = {h, h + 1, h + 2, h + 3};
        for (; i + 32 <= n; i += 32)
            for (int k = 0; k < 4; ++k) {
                std::memcpy(&word, p + i + 8 * k, 8);
                lane[k] = mix(lane[k], word);
            }
        for (const std::uint64_t value : lane)
            h = mix(h, value);
    }
    for (; i + 8 <= n; i += 8) {
        std::memcpy(&word, p + i, 8);
        h = mix(h, word);
    }
    word = 0;
    std::memcpy(&word, p + i, n - i);
    return mix(mix(h, word), n);
}

// Equal under pdf_objcmp gives equal hashes. References are not followed.
std::uint64_t hash_object(fz_context *ctx, pdf_obj *obj, int depth)
{
    if (!obj || pdf_is_null(ctx, obj))
        return 1;
    if (pdf_is_indirect(ctx, obj))
        return mix(mix(2, static_cast<std::uint64_t>(pdf_to_num(ctx, obj))),
                   static_cast<std::uint64_t>(pdf_to_gen(ctx, obj)));
    if (pdf_is_bool(ctx, obj))
        return pdf_to_bool(ctx, obj) ? 3 : 4;
    if (pdf_is_int(ctx, obj))
        return mix(5, static_cast<std::uint64_t>(pdf_to_int64(ctx, obj)));
    if (pdf_is_real(ctx, obj)) {
        double value = pdf_to_real(ctx, obj);
        if (value == 0)
            value = 0;   // -0 compares equal to 0
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return mix(6, bits);
    }
    if (pdf_is_name(ctx, obj)) {
        const char *name = pdf_to_name(ctx, obj);
        return hash_bytes(7, reinterpret_cast<const unsigned char *>(name), std::strlen(name));
    }
    if (pdf_is_string(ctx, obj))
        return hash_bytes(8, reinterpret_cast<const unsigned char *>(pdf_to_str_buf(ctx, obj)),
                          pdf_to_str_len(ctx, obj));
    if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        std::uint64_t h = mix(9, static_cast<std::uint64_t>(n));
        for (int i = 0; i < n && depth < kHashDepth; ++i)
            h = mix(h, hash_object(ctx, pdf_array_get(ctx, obj, i), depth + 1));
        return h;
    }
    if (pdf_is_dict(ctx, obj)) {
        const int n = pdf_dict_len(ctx, obj);
        std::uint64_t h = mix(10, static_cast<std::uint64_t>(n));
        for (int i = 0; i < n && depth < kHashDepth; ++i) {
            h = mix(h, hash_object(ctx, pdf_dict_get_key(ctx, obj, i), depth + 1));
            h = mix(h, hash_object(ctx, pdf_dict_get_val(ctx, obj, i), depth + 1));
        }
        return h;
    }
    return 11;
}

// Every reference to a merged object (rep[num] != num) in obj's direct parts
// is turned to the object it was merged into.
void redirect_references(fz_context *ctx, pdf_document *doc, pdf_obj *obj, const int *rep, int len)
{
    if (!obj || pdf_is_indirect(ctx, obj))
        return;
    auto target = [&](pdf_obj *value) {
        if (!pdf_is_indirect(ctx, value))
            return 0;
        const int num = pdf_to_num(ctx, value);
        return num > 0 && num < len && rep[num] != 0 && rep[num] != num ? rep[num] : 0;
    };
    if (pdf_is_array(ctx, obj)) {
        const int n = pdf_array_len(ctx, obj);
        for (int i = 0; i < n; ++i) {
            pdf_obj *value = pdf_array_get(ctx, obj, i);
            if (const int to = target(value))
                pdf_array_put_drop(ctx, obj, i, pdf_new_indirect(ctx, doc, to, 0));
            else
                redirect_references(ctx, doc, value, rep, len);
        }
    } else if (pdf_is_dict(ctx, obj)) {
        const int n = pdf_dict_len(ctx, obj);
        for (int i = 0; i < n; ++i) {
            pdf_obj *value = pdf_dict_get_val(ctx, obj, i);
            if (const int to = target(value))
                pdf_dict_put_drop(ctx, obj, pdf_dict_get_key(ctx, obj, i), pdf_new_indirect(ctx, doc, to, 0));
            else
                redirect_references(ctx, doc, value, rep, len);
        }
    }
}

std::uint64_t raw_stream_hash(fz_context *ctx, pdf_document *doc, int num)
{
    fz_buffer *buf = pdf_load_raw_stream_number(ctx, doc, num);
    unsigned char *data = nullptr;
    const std::size_t n = fz_buffer_storage(ctx, buf, &data);
    const std::uint64_t h = hash_bytes(12, data, n);
    fz_drop_buffer(ctx, buf);
    return h;
}

struct Slot {
    std::uint64_t hash;
    int num;   // 0: empty
};

// The state of one merge, owned by the caller's fz_try.
struct Merge {
    int len = 0;
    int *rep = nullptr;     // rep[num]: the object num is merged into (itself when kept; 0 when no object)
    Slot *table = nullptr;  // the kept objects by hash, open addressing
    std::size_t mask = 0;
};

// The first kept object equal to num, or num itself (then kept).
int find_or_keep(fz_context *ctx, pdf_document *doc, Merge &m, int num, std::uint64_t h, bool stream)
{
    pdf_obj *obj = pdf_get_xref_entry(ctx, doc, num)->obj;
    std::size_t at = h & m.mask;
    for (; m.table[at].num != 0; at = (at + 1) & m.mask) {
        if (m.table[at].hash != h)
            continue;
        const int other = m.table[at].num;
        pdf_obj *candidate = pdf_get_xref_entry(ctx, doc, other)->obj;
        // pdf_objcmp takes streams for different; the deep compare reads their data.
        if ((stream ? pdf_objcmp_deep(ctx, obj, candidate) : pdf_objcmp(ctx, obj, candidate)) == 0)
            return other;
    }
    m.table[at] = {h, num};
    return num;
}

// The hash of a stream's dictionary (false: not a stream, or broken).
bool stream_dict_hash(fz_context *ctx, pdf_document *doc, int num, std::uint64_t *h)
{
    bool ok = false;
    fz_var(ok);
    fz_try(ctx)
    {
        if (pdf_obj_num_is_stream(ctx, doc, num)) {
            *h = hash_object(ctx, pdf_get_xref_entry(ctx, doc, num)->obj, 0);
            ok = true;
        }
    }
    fz_catch(ctx) ok = false;
    return ok;
}

// Marks the streams whose dictionary no other stream has. A stream equals
// another only with an equal dictionary, its /Length among it, so these are
// kept without reading their data: a scan's pictures mostly are such.
void mark_lonely_streams(fz_context *ctx, pdf_document *doc, int len, unsigned char *lonely)
{
    const auto table = [ctx, len] {
        return static_cast<std::uint64_t *>(fz_calloc(ctx, static_cast<std::size_t>(len), sizeof(std::uint64_t)));
    };
    std::uint64_t *hashes = table();
    std::uint64_t *sorted = nullptr;
    fz_var(sorted);
    fz_try(ctx)
    {
        sorted = table();
        int streams = 0;
        for (int num = 1; num < len; ++num)
            if (stream_dict_hash(ctx, doc, num, &hashes[num])) {
                lonely[num] = 1;
                sorted[streams++] = hashes[num];
            }
        std::sort(sorted, sorted + streams);
        for (int num = 1; num < len; ++num) {
            if (!lonely[num])
                continue;
            const auto [first, last] = std::equal_range(sorted, sorted + streams, hashes[num]);
            lonely[num] = last - first == 1;
        }
    }
    fz_always(ctx)
    {
        fz_free(ctx, sorted);
        fz_free(ctx, hashes);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

// Marks the nodes and pages of the page tree (typed or not, as the library
// finds its pages), so that none of them is merged.
void mark_page_tree(fz_context *ctx, pdf_document *doc, int len, unsigned char *kept)
{
    int *stack = static_cast<int *>(fz_calloc(ctx, static_cast<std::size_t>(len), sizeof(int)));
    int top = 0;
    pdf_obj *node = nullptr;
    fz_var(top);
    fz_var(node);
    const auto push = [&](pdf_obj *ref) {
        const int num = pdf_is_indirect(ctx, ref) ? pdf_to_num(ctx, ref) : 0;
        if (num > 0 && num < len && !kept[num]) {
            kept[num] = 1;
            stack[top++] = num;   // each object once: the stack holds at most len
        }
    };
    fz_try(ctx)
    {
        push(pdf_dict_getp(ctx, pdf_trailer(ctx, doc), "Root/Pages"));
        while (top > 0) {
            const int num = stack[--top];
            fz_try(ctx)
            {
                node = pdf_load_object(ctx, doc, num);
                pdf_obj *kids = pdf_dict_get(ctx, node, PDF_NAME(Kids));
                const int n = pdf_array_len(ctx, kids);
                for (int i = 0; i < n; ++i)
                    push(pdf_array_get(ctx, kids, i));
            }
            fz_always(ctx)
            {
                pdf_drop_obj(ctx, node);
                node = nullptr;
            }
            fz_catch(ctx)
            {
                // A node that cannot be read cannot be merged either (mergeable).
            }
        }
    }
    fz_always(ctx) fz_free(ctx, stack);
    fz_catch(ctx) fz_rethrow(ctx);
}

// The object's hash when it may be merged (false: it stays as it is).
bool mergeable(fz_context *ctx, pdf_document *doc, int num, bool streams, std::uint64_t *h, bool *stream)
{
    bool ok = false;
    fz_var(ok);
    fz_try(ctx)
    {
        *stream = pdf_obj_num_is_stream(ctx, doc, num);
        pdf_obj *obj = pdf_get_xref_entry(ctx, doc, num)->obj;
        if (obj && !pdf_is_null(ctx, obj) && (!*stream || streams)) {
            *h = mix(hash_object(ctx, obj, 0), *stream ? raw_stream_hash(ctx, doc, num) : 13);
            ok = true;
        }
    }
    fz_catch(ctx) ok = false;   // a broken object is left to the save
    return ok;
}

void merge_equal_objects(fz_context *ctx, pdf_document *doc, bool streams)
{
    Merge m;
    m.len = pdf_xref_len(ctx, doc);
    std::size_t cap = 16;
    while (cap < static_cast<std::size_t>(m.len) * 2)
        cap *= 2;
    m.mask = cap - 1;
    unsigned char *kept = nullptr;   // objects left as they are without a compare
    fz_var(m.rep);
    fz_var(m.table);
    fz_var(kept);
    fz_try(ctx)
    {
        m.rep = static_cast<int *>(fz_calloc(ctx, static_cast<std::size_t>(m.len), sizeof(int)));
        m.table = static_cast<Slot *>(fz_calloc(ctx, cap, sizeof(Slot)));
        kept = static_cast<unsigned char *>(fz_calloc(ctx, static_cast<std::size_t>(m.len), 1));
        if (streams)
            mark_lonely_streams(ctx, doc, m.len, kept);
        mark_page_tree(ctx, doc, m.len, kept);
        bool merged = false;
        for (int num = 1; num < m.len; ++num) {
            std::uint64_t h = 0;
            bool stream = false;
            if (kept[num] || !mergeable(ctx, doc, num, streams, &h, &stream))
                continue;
            m.rep[num] = find_or_keep(ctx, doc, m, num, h, stream);
            merged = merged || m.rep[num] != num;
        }
        if (merged) {
            for (int num = 1; num < m.len; ++num)
                if (m.rep[num] == num || m.rep[num] == 0)   // every object that stays
                    redirect_references(ctx, doc, pdf_get_xref_entry(ctx, doc, num)->obj, m.rep, m.len);
            redirect_references(ctx, doc, pdf_trailer(ctx, doc), m.rep, m.len);
        }
    }
    fz_always(ctx)
    {
        fz_free(ctx, kept);
        fz_free(ctx, m.table);
        fz_free(ctx, m.rep);
    }
    fz_catch(ctx) fz_rethrow(ctx);
}

}  // namespace

void merge_duplicates_for_write(fz_context *ctx, pdf_document *doc, pdf_write_options *opts)
{
    if (opts->do_garbage < 3 || opts->do_incremental)
        return;
    merge_equal_objects(ctx, doc, opts->do_garbage >= 4);
    opts->do_garbage = 2;
}

}  // namespace mu
