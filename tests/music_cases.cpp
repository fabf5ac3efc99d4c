/*
 * Builds the bad music cases from two good Ogg files. SplitPages parses a file into OggPage
 * fields, and JoinPages writes them back with freshly computed checksums. A case that edits fields
 * through these two stays checksum-valid, so the decoder meets the bad values themselves. The cut
 * and Damaged cases work on raw bytes instead and leave the checksums as they were. Each entry of
 * kCases pairs a name and a description with a maker that receives the tune and the silent file.
 */
#include "music_cases.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "platform/music_file.h"

namespace {

// This is the fixed part of an Ogg page header: capture pattern 4, version 1, flags 1, granule 8,
// serial 4, sequence 4, checksum 4 and segment count 1. The segment table follows it.
constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::uint8_t kEndOfStreamFlag = 0x04;
// The all-ones granule marks a page on which no packet ends; granule shifting skips such pages.
constexpr std::uint64_t kNoGranule = ~std::uint64_t{0};

// Builds the value from the last byte down, so the bytes 0x01, 0x02 read as 0x0201.
std::uint64_t ReadLittleEndian(const unsigned char* at, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) value = value << 8 | at[i];
    return value;
}

void AppendLittleEndian(Bytes& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// This is Ogg's checksum: CRC-32 with this polynomial, fed most significant bit first, starting
// from 0 with no final inversion. It must be taken over the page with its checksum field zeroed,
// which PageBytes provides.
std::uint32_t OggCrc(const Bytes& page) {
    std::uint32_t crc = 0;
    for (const unsigned char byte : page) {
        crc ^= std::uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

// The pages that hold the three header packets: those before the first
// page with a granule position.
std::size_t HeaderPageCount(const std::vector<OggPage>& pages) {
    std::size_t count = 0;
    while (count < pages.size() && pages[count].granule == 0) ++count;
    return count;
}

std::size_t ByteSize(const std::vector<OggPage>& pages, std::size_t count) {
    std::size_t bytes = 0;
    // A page's size is its 27-byte header, plus one byte per segment entry, plus its body. For
    // example, 3 segments and a 600-byte body give 630 bytes.
    for (std::size_t i = 0; i < count; ++i) bytes += kPageHeaderBytes + pages[i].segments.size() + pages[i].body.size();
    return bytes;
}

// One page with its checksum computed afresh.
Bytes PageBytes(const OggPage& page) {
    // Writes version 0, then writes the checksum field at bytes 22 to 25 as zero so the CRC covers
    // it as Ogg requires. It then fills that field in little-endian.
    Bytes bytes = {'O', 'g', 'g', 'S', 0, page.flags};
    AppendLittleEndian(bytes, page.granule, 8);
    AppendLittleEndian(bytes, page.serial, 4);
    AppendLittleEndian(bytes, page.sequence, 4);
    AppendLittleEndian(bytes, 0, 4);
    bytes.push_back(static_cast<unsigned char>(page.segments.size()));
    bytes.insert(bytes.end(), page.segments.begin(), page.segments.end());
    bytes.insert(bytes.end(), page.body.begin(), page.body.end());
    const std::uint32_t crc = OggCrc(bytes);
    for (int i = 0; i < 4; ++i) bytes[22 + i] = static_cast<unsigned char>(crc >> (8 * i));
    return bytes;
}

// The count `bytes` must not exceed the file's size.
Bytes Prefix(const Bytes& file, std::size_t bytes) { return Bytes(file.begin(), file.begin() + bytes); }

// Flips bytes of the file in place, each by a fixed pattern, leaving the
// checksums as they were.
Bytes Damaged(Bytes file, std::size_t from, std::size_t count) {
    // XOR with the same pattern twice restores a byte. The run from `from` to `from + count` must
    // lie inside the file.
    for (std::size_t i = 0; i < count; ++i) file[from + i] ^= 0x5A;
    return file;
}

// The comment packet begins its page after the identification page: the
// type byte and "vorbis", the vendor string, the count, the comments.
Bytes WithCommentFields(const Bytes& music, std::uint32_t count, std::uint32_t firstLength) {
    std::vector<OggPage> pages = SplitPages(music);
    Bytes& comments = pages.at(1).body;
    // The comment body holds 1 type byte and 6 bytes of "vorbis", then a 4-byte vendor length at
    // offset 7, so the vendor string starts at 11 and the count follows it. With a 20-byte vendor,
    // the count sits at 31 and the first comment's length at 35.
    const std::size_t vendorLength = ReadLittleEndian(&comments.at(7), 4);
    const std::size_t countAt = 11 + vendorLength;
    for (int i = 0; i < 4; ++i) comments.at(countAt + i) = static_cast<unsigned char>(count >> (8 * i));
    for (int i = 0; i < 4; ++i) comments.at(countAt + 4 + i) = static_cast<unsigned char>(firstLength >> (8 * i));
    // Rejoining recomputes the page's checksum, so the odd field values get past the page check.
    return JoinPages(pages);
}

// The silent file's audio pages repeated until they hold more samples than
// the program keeps, with granules that go on counting, or that all claim
// the length of the first copy.
Bytes Repeated(const Bytes& silence, bool declareLength) {
    const std::vector<OggPage> pages = SplitPages(silence);
    const std::size_t headers = HeaderPageCount(pages);
    // The last page's granule is one copy's length in frames. Byte 11 of the identification body
    // is the channel count, after the type byte, "vorbis" and a 4-byte version.
    const std::uint64_t framesPerCopy = pages.back().granule;
    const std::uint64_t channels = pages.at(0).body.at(11);
    // Integer division plus two copies always gives more than the bound. For example, with a bound
    // of 1000 samples and copies of 300 frames in 2 channels, 1000 / 600 + 2 = 3 copies hold 1800
    // samples.
    const std::uint64_t copies = platform::kMaxSamples / (framesPerCopy * channels) + 2;
    std::vector<OggPage> out(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(headers));
    for (std::uint64_t copy = 0; copy < copies; ++copy) {
        for (std::size_t i = headers; i < pages.size(); ++i) {
            OggPage page = pages[i];
            // The end-of-stream flag belongs on the last page only, so it is cleared on every copy
            // and set again on the final page.
            page.flags &= static_cast<std::uint8_t>(~kEndOfStreamFlag);
            // Without declareLength, every copy repeats the first copy's granules, so the pages
            // never claim more than one copy's length.
            if (page.granule != kNoGranule && declareLength) page.granule += copy * framesPerCopy;
            // Sequence numbers continue from the header pages without a gap, because each page
            // takes the count of pages already written.
            page.sequence = static_cast<std::uint32_t>(out.size());
            out.push_back(std::move(page));
        }
    }
    out.back().flags |= kEndOfStreamFlag;
    return JoinPages(out);
}

// Every audio page's granule position moved on by 2^31 samples, and by a
// few more where the page's checksum would stay below 2^31: a decoder that
// finds its place again by the pages reads these two fields first, here
// both with a top byte of 128 or more.
Bytes GranulesPast2To31(const Bytes& music, const Bytes&) {
    // The checksum's top byte is the last of its four little-endian bytes at offsets 22 to 25.
    constexpr std::size_t kChecksumTopByte = 25;
    std::vector<OggPage> pages = SplitPages(music);
    for (std::size_t i = HeaderPageCount(pages); i < pages.size(); ++i) {
        OggPage& page = pages[i];
        if (page.granule == kNoGranule) continue;
        // Each increment changes the checksum, so the loop stops at the first granule whose
        // recomputed checksum has a top byte of at least 0x80. JoinPages later recomputes that
        // same checksum.
        page.granule += std::uint64_t{1} << 31;
        while (PageBytes(page).at(kChecksumTopByte) < 0x80) ++page.granule;
    }
    return JoinPages(pages);
}

Bytes Text(const Bytes&, const Bytes&) {
    const std::string text = "This is not music, only a few lines of plain text.\nkydemo.ogg\n";
    return Bytes(text.begin(), text.end());
}

Bytes RandomBytes(const Bytes&, const Bytes&) {
    // A fixed seed makes the random case the same bytes on every run, so a failure can be
    // reproduced.
    std::mt19937 generator(20240611);
    Bytes bytes(64 * 1024);
    for (auto& byte : bytes) byte = static_cast<unsigned char>(generator());
    return bytes;
}

// Each maker receives (music, silence). All cases but the two long ones ignore the silent file.
const std::vector<MusicCase> kCases = {
    {"empty", "an empty file", [](const Bytes&, const Bytes&) { return Bytes{}; }},
    {"text", "plain text", Text},
    {"random", "64 KiB of random bytes", RandomBytes},
    {"cut-in-first-page", "the first 40 bytes", [](const Bytes& m, const Bytes&) { return Prefix(m, 40); }},
    {"cut-after-headers", "the header pages only",
     [](const Bytes& m, const Bytes&) {
         // The prefix ends exactly where the first page with a granule position begins.
         const auto pages = SplitPages(m);
         return Prefix(m, ByteSize(pages, HeaderPageCount(pages)));
     }},
    {"cut-mid-stream", "cut inside an audio page halfway",
     [](const Bytes& m, const Bytes&) { return Prefix(m, m.size() / 2); }},
    {"cut-before-last-page", "every page but the last, which ends the stream",
     [](const Bytes& m, const Bytes&) {
         const auto pages = SplitPages(m);
         // Drops the last page whole, which the case description names as the page that ends the
         // stream.
         return Prefix(m, ByteSize(pages, pages.size() - 1));
     }},
    {"damaged-header", "bytes flipped near the end of the setup header",
     [](const Bytes& m, const Bytes&) {
         const auto pages = SplitPages(m);
         // Starts 100 bytes before the header pages end. The page's stored checksum no longer
         // matches after the flip.
         return Damaged(m, ByteSize(pages, HeaderPageCount(pages)) - 100, 16);
     }},
    {"damaged-audio", "bytes flipped in an audio page halfway",
     [](const Bytes& m, const Bytes&) { return Damaged(m, m.size() / 2, 16); }},
    {"no-channels", "an identification header of 0 channels, checksum made good",
     [](const Bytes& m, const Bytes&) {
         auto pages = SplitPages(m);
         // Byte 11 of the identification body is its channel count.
         pages.at(0).body.at(11) = 0;
         return JoinPages(pages);
     }},
    {"broken-codebook", "a setup header whose first codebook lost its sync pattern, checksum made good",
     [](const Bytes& m, const Bytes&) {
         auto pages = SplitPages(m);
         // The setup packet sits on the last header page. The first "BCV" found is taken as the
         // first codebook's sync pattern, and changing one byte breaks it. If no match is found,
         // the file is rejoined unchanged.
         auto& setup = pages.at(HeaderPageCount(pages) - 1).body;
         for (std::size_t i = 0; i + 3 <= setup.size(); ++i) {
             if (setup[i] == 'B' && setup[i + 1] == 'C' && setup[i + 2] == 'V') {
                 setup[i] = 'X';
                 break;
             }
         }
         return JoinPages(pages);
     }},
    {"huge-comment-count", "a comment count of 2^31-1, checksum made good",
     [](const Bytes& m, const Bytes&) { return WithCommentFields(m, 0x7FFFFFFF, 0); }},
    {"comment-past-memory", "3 comments, the first of 2^32-1 bytes, checksum made good",
     [](const Bytes& m, const Bytes&) { return WithCommentFields(m, 3, 0xFFFFFFFF); }},
    {"granules-past-2-31", "audio pages whose granule positions are past 2^31, checksums made good",
     GranulesPast2To31},
    {"too-long", "more samples than the program keeps, its length declared",
     [](const Bytes&, const Bytes& s) { return Repeated(s, true); }},
    {"too-long-undeclared", "more samples than the program keeps, its pages claiming less",
     [](const Bytes&, const Bytes& s) { return Repeated(s, false); }},
};

}  // namespace

std::vector<OggPage> SplitPages(const Bytes& file) {
    std::vector<OggPage> pages;
    std::size_t at = 0;
    // Parses pages back to back from offset 0 without searching for the capture pattern. Fewer
    // than 27 bytes left end the loop quietly, while a body that reaches past the end throws.
    while (at + kPageHeaderBytes <= file.size()) {
        const unsigned char* header = &file[at];
        OggPage page;
        page.flags = header[5];
        page.granule = ReadLittleEndian(header + 6, 8);
        page.serial = static_cast<std::uint32_t>(ReadLittleEndian(header + 14, 4));
        page.sequence = static_cast<std::uint32_t>(ReadLittleEndian(header + 18, 4));
        // The stored checksum is kept but never checked, and JoinPages writes a new one instead.
        page.crc = static_cast<std::uint32_t>(ReadLittleEndian(header + 22, 4));
        // Byte 26 is the segment count. The segment table holds lacing values whose sum is the
        // body size; for example, 255, 255 and 10 give 520.
        page.segments.assign(header + kPageHeaderBytes, header + kPageHeaderBytes + header[26]);
        std::size_t bodyBytes = 0;
        for (const auto length : page.segments) bodyBytes += length;
        const std::size_t bodyAt = at + kPageHeaderBytes + page.segments.size();
        if (bodyAt + bodyBytes > file.size()) throw std::runtime_error("not a whole Ogg file");
        page.body.assign(file.begin() + static_cast<std::ptrdiff_t>(bodyAt),
                         file.begin() + static_cast<std::ptrdiff_t>(bodyAt + bodyBytes));
        at = bodyAt + bodyBytes;
        pages.push_back(std::move(page));
    }
    return pages;
}

Bytes JoinPages(const std::vector<OggPage>& pages) {
    Bytes out;
    for (const OggPage& page : pages) {
        const Bytes bytes = PageBytes(page);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

Bytes ReadFileBytes(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + fileName);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& fileName, const Bytes& bytes) {
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checking the stream after the write makes a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("cannot write " + fileName);
}

// gtest calls PrintTo to name a case when it is a test parameter.
void PrintTo(const MusicCase& c, std::ostream* out) { *out << c.name << " (" << c.what << ")"; }

const std::vector<MusicCase>& MusicCases() { return kCases; }

// Searches by exact name; an unknown name throws rather than returning a default.
const MusicCase& FindMusicCase(const std::string& name) {
    for (const MusicCase& c : kCases) {
        if (name == c.name) return c;
    }
    throw std::runtime_error("no music case " + name);
}
