/*
 * Turns sector records into a track's cell stream for the decoder tests. TrackCells lays down
 * gaps, sync zeros and fields; Writer breaks each byte into single cells and packs them eight to a
 * byte. The last data bit is kept between bytes, since an MFM clock depends on it, so a track has
 * to go through one Writer in disk order, with Take at the end.
 */
#include "testing/track_writer.h"

#include <cstdint>

namespace d88test {

namespace {

uint16_t Crc(const std::vector<uint8_t>& bytes) {
  uint16_t crc = 0xFFFF;
  for (const uint8_t byte : bytes) {
    crc ^= static_cast<uint16_t>(byte << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

class Writer {
 public:
  explicit Writer(bool fm) : fm_(fm) {}

  void Cell(int bit) {
    if (count_ % 8 == 0) out_.push_back(0);
    if (bit) out_.back() = static_cast<uint8_t>(out_.back() | (0x80 >> (count_ % 8)));
    ++count_;
  }
  void Byte(uint8_t byte) {
    for (int i = 7; i >= 0; --i) {
      const int data = (byte >> i) & 1;
      // An MFM clock is 1 just between two 0 data bits: 0x4E after a 0 bit starts with the cells 1
      // 0, after a 1 bit with 0 0.
      const int clock = fm_ ? 1 : (previous_ == 0 && data == 0);
      Cell(clock);
      Cell(data);
      previous_ = data;
    }
  }
  void Bytes(uint8_t byte, int count) {
    for (int i = 0; i < count; ++i) Byte(byte);
  }
  // The mark: in MFM three A1 syncs before it, in FM its clock 0xC7.
  void Mark(uint8_t mark) {
    if (!fm_) {
      for (int i = 0; i < 3; ++i) {
        // 0x4489 is A1 with one clock left out, which Byte cannot write; its last data bit is 1,
        // hence previous_.
        for (int bit = 15; bit >= 0; --bit) Cell((0x4489 >> bit) & 1);
        previous_ = 1;
      }
      Byte(mark);
      return;
    }
    for (int i = 7; i >= 0; --i) {
      Cell((0xC7 >> i) & 1);
      Cell((mark >> i) & 1);
      previous_ = (mark >> i) & 1;
    }
  }
  void Field(uint8_t mark, const std::vector<uint8_t>& bytes, bool wrongCrc) {
    Mark(mark);
    for (const uint8_t byte : bytes) Byte(byte);
    // In MFM the CRC also covers the three A1 syncs that Mark wrote; in FM it starts at the mark.
    std::vector<uint8_t> covered =
        fm_ ? std::vector<uint8_t>{} : std::vector<uint8_t>{0xA1, 0xA1, 0xA1};
    covered.push_back(mark);
    covered.insert(covered.end(), bytes.begin(), bytes.end());
    const uint16_t crc = static_cast<uint16_t>(Crc(covered) ^ (wrongCrc ? 0x1234 : 0));
    Byte(static_cast<uint8_t>(crc >> 8));
    Byte(static_cast<uint8_t>(crc));
  }

  d88test::Bytes Take(size_t* count) {
    *count = count_;
    return out_;
  }

 private:
  bool fm_;
  d88test::Bytes out_;
  size_t count_ = 0;
  int previous_ = 0;
};

}  // namespace

Bytes TrackCells(const std::vector<SectorRecord>& records, bool fm, size_t* count) {
  Writer writer(fm);
  const uint8_t gap = fm ? 0xFF : 0x4E;
  const int syncZeros = fm ? 6 : 12;
  writer.Bytes(gap, 80);
  for (const SectorRecord& record : records) {
    writer.Bytes(0x00, syncZeros);
    writer.Field(0xFE, {record.c, record.h, record.r, record.n}, record.status == 0xA0);
    writer.Bytes(gap, fm ? 11 : 22);
    if (record.status != 0xF0) {
      writer.Bytes(0x00, syncZeros);
      writer.Field(record.deletedMark != 0 ? 0xF8 : 0xFB, record.data, record.status == 0xB0);
    }
    writer.Bytes(gap, fm ? 27 : 54);
  }
  writer.Bytes(gap, 100);
  return writer.Take(count);
}

}  // namespace d88test
