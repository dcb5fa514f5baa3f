#include "platform/jet/JetFormat.h"

namespace jet {

// Offsets: mdbtools HACKING.md, Jackcess JetFormat (read, not copied) and the
// sample files under shared/testdata/mdb.
const JetFormat kJet3Format = {
    /*Version*/ 3, "Jet 3", /*PageSize*/ 2048, /*UnicodeText*/ false, /*Writable*/ false,
    /*HeaderMaskStart*/ 0x18, /*HeaderMaskLength*/ 126, /*OffCodePage*/ 0x3C,
    /*OffEncodingKey*/ 0x3E, /*OffPassword*/ 0x42, /*PasswordLength*/ 20,
    /*OffSortOrder*/ 0x3A, /*OffCreationDate*/ -1,
    /*DataOffFreeSpace*/ 2, /*DataOffTdef*/ 4, /*DataOffRowCount*/ 8, /*DataOffRowTable*/ 10,
    /*MaxRowSize*/ 2012, /*MaxRowsPerPage*/ 255,
    /*TdefOffLength*/ 8, /*TdefOffRowCount*/ 12, /*TdefOffAutoNumber*/ 16, /*TdefOffTableType*/ 20,
    /*TdefOffMaxCols*/ 21, /*TdefOffVarCols*/ 23, /*TdefOffColCount*/ 25,
    /*TdefOffLogicalIndexCount*/ 27, /*TdefOffRealIndexCount*/ 31,
    /*TdefOffOwnedMap*/ 35, /*TdefOffFreeMap*/ 39, /*TdefHeaderSize*/ 43,
    /*TdefRealIndexCountSize*/ 8, /*TdefRealIndexCountOffDistinct*/ 0,
    /*ColDescSize*/ 18, /*ColOffType*/ 0, /*ColOffNumber*/ 1, /*ColOffVarIndex*/ 3,
    /*ColOffFlags*/ 13, /*ColOffExtFlags*/ -1, /*ColOffFixedOffset*/ 14, /*ColOffLength*/ 16,
    /*ColOffSortOrder*/ 9,
    /*NameLengthSize*/ 1, /*RealIndexSize*/ 39, /*RealIndexColsOffset*/ 0,
    /*RealIndexUmapOffset*/ 30, /*RealIndexRootOffset*/ 34, /*RealIndexFlagsOffset*/ 38,
    /*LogicalIndexSize*/ 20, /*LogicalOffIndexNumber*/ 0, /*LogicalOffRealIndex*/ 4,
    /*LogicalOffType*/ 19,
    /*RowColCountSize*/ 1, /*RowVarOffsetSize*/ 1,
    /*UsageMapBitmapBytes*/ 128, /*UsageMapPageBitmapStart*/ 4,
    /*IdxOffPrev*/ 8, /*IdxOffNext*/ 12, /*IdxOffTail*/ 16, /*IdxOffPrefixLen*/ 20,
    /*IdxOffBitmap*/ 22, /*IdxOffEntries*/ 248,
    /*LvInlineMax*/ 64, /*LvSingleMax*/ 2032, /*LvChunkMax*/ 2028, /*TextCompressMax*/ 1024,
};

const JetFormat kJet4Format = {
    /*Version*/ 4, "Jet 4", /*PageSize*/ 4096, /*UnicodeText*/ true, /*Writable*/ true,
    /*HeaderMaskStart*/ 0x18, /*HeaderMaskLength*/ 128, /*OffCodePage*/ 0x3C,
    /*OffEncodingKey*/ 0x3E, /*OffPassword*/ 0x42, /*PasswordLength*/ 40,
    /*OffSortOrder*/ 0x6E, /*OffCreationDate*/ 0x72,
    /*DataOffFreeSpace*/ 2, /*DataOffTdef*/ 4, /*DataOffRowCount*/ 12, /*DataOffRowTable*/ 14,
    /*MaxRowSize*/ 4060, /*MaxRowsPerPage*/ 255,
    /*TdefOffLength*/ 8, /*TdefOffRowCount*/ 16, /*TdefOffAutoNumber*/ 20, /*TdefOffTableType*/ 40,
    /*TdefOffMaxCols*/ 41, /*TdefOffVarCols*/ 43, /*TdefOffColCount*/ 45,
    /*TdefOffLogicalIndexCount*/ 47, /*TdefOffRealIndexCount*/ 51,
    /*TdefOffOwnedMap*/ 55, /*TdefOffFreeMap*/ 59, /*TdefHeaderSize*/ 63,
    /*TdefRealIndexCountSize*/ 12, /*TdefRealIndexCountOffDistinct*/ 4,
    /*ColDescSize*/ 25, /*ColOffType*/ 0, /*ColOffNumber*/ 5, /*ColOffVarIndex*/ 7,
    /*ColOffFlags*/ 15, /*ColOffExtFlags*/ 16, /*ColOffFixedOffset*/ 21, /*ColOffLength*/ 23,
    /*ColOffSortOrder*/ 11,
    /*NameLengthSize*/ 2, /*RealIndexSize*/ 52, /*RealIndexColsOffset*/ 4,
    /*RealIndexUmapOffset*/ 34, /*RealIndexRootOffset*/ 38, /*RealIndexFlagsOffset*/ 46,
    /*LogicalIndexSize*/ 28, /*LogicalOffIndexNumber*/ 4, /*LogicalOffRealIndex*/ 8,
    /*LogicalOffType*/ 23,
    /*RowColCountSize*/ 2, /*RowVarOffsetSize*/ 2,
    /*UsageMapBitmapBytes*/ 64, /*UsageMapPageBitmapStart*/ 4,
    /*IdxOffPrev*/ 12, /*IdxOffNext*/ 16, /*IdxOffTail*/ 20, /*IdxOffPrefixLen*/ 24,
    /*IdxOffBitmap*/ 27, /*IdxOffEntries*/ 480,
    /*LvInlineMax*/ 64, /*LvSingleMax*/ 4076, /*LvChunkMax*/ 4072, /*TextCompressMax*/ 1024,
};

}  // namespace jet
