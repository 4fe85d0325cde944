#pragma once

#include <cstddef>
#include <cstdint>

// The layout of the data archive "data.bwp", shared by the reader (DataArchive) and the packer
// (ArchiveWriter, the bwpack tool). The one definition of every constant of the format.
//
// The whole file is one gzip stream. After decompression, every integer is big-endian:
//   header     six u32 words: word 1 = total decompressed length, word 4 = data base (the offset
//              from which stored files' offsets count); the reader ignores the other words
//   directory  one entry record, the root folder (empty name), holding its nested records
//   data       the stored files' bytes, file k at data base + its offset
// An entry record is: u8 type; for a file or a folder a u16 name length n and n name bytes, each
// XOR-ed with kArchiveNameKey; for a file a u32 length and a u32 offset; for a folder its entries,
// ended by an end record (type 255, nothing else).
//
// The name key only keeps names from being read at a glance; it protects nothing.

constexpr std::uint8_t kArchiveNameKey = 0x5A;

enum class ArchiveRecordType : std::uint8_t {
    File = 0,
    Folder = 1,
    End = 255,
};

constexpr int kArchiveHeaderWords = 6;
constexpr std::size_t kArchiveHeaderBytes = kArchiveHeaderWords * 4;
// Header word indices.
constexpr int kArchiveWordMagic = 0;        // written by the packer, ignored by the reader
constexpr int kArchiveWordTotalLength = 1;  // checked by the reader against the bytes inflated
constexpr int kArchiveWordFileCount = 2;    // written by the packer, ignored by the reader
constexpr int kArchiveWordFolderCount = 3;  // written by the packer, ignored by the reader
constexpr int kArchiveWordDataBase = 4;     // offsets of stored files count from here
constexpr int kArchiveWordReserved = 5;     // written as 0, ignored by the reader
// Word 0 as the packer writes it: "BWP1".
constexpr std::uint32_t kArchiveMagic = 0x42575031;

// Folder records nest at most this deep below the root; a deeper archive is refused.
constexpr int kArchiveMaxDepth = 64;
// The largest decompressed archive accepted. The game's data inflates to a few megabytes; the
// limit leaves room for a hundred times that. The reader refuses a header whose length word is
// larger before it inflates further, and never inflates more than the length word says.
constexpr std::size_t kArchiveMaxBytes = std::size_t(256) << 20;
// The most entry records (files and folders, the root included) one archive may hold. The
// game's data has about 130; a directory with more is refused while it is read.
constexpr std::size_t kArchiveMaxEntries = 16384;
// A path component longer than this matches no entry.
constexpr std::size_t kArchiveMaxComponent = 259;
// The largest name a record can hold (its length is a u16).
constexpr std::size_t kArchiveMaxNameBytes = 0xFFFF;
// The separator of archive paths ("Music\theme.mid").
constexpr char kArchivePathSeparator = '\\';

// Reading: the first buffer, doubled whenever less than one read block of it is left free.
constexpr std::size_t kArchiveInitialBuffer = 0x800000;
constexpr unsigned kArchiveReadBlock = 8192;
