/*
 * Turns NAL unit bytes into RBSP and reads the header. parseNalUnit has convertToRbsp strip
 * emulation prevention bytes in place, which records their input positions in the bitstream's
 * list. It then rewinds the bitstream and reads the header fields; nalUnitTypeName only maps a
 * type to its printable name.
 */
#include "dec/NALUnit.h"

#include <cstdio>

const char* nalUnitTypeName(uint32_t type)
{
    static const char* const names[64] = {
        "TRAIL_N", "TRAIL_R", "TSA_N", "TSA_R", "STSA_N", "STSA_R", "RADL_N", "RADL_R",
        "RASL_N", "RASL_R", "RSV_VCL_N10", "RSV_VCL_R11", "RSV_VCL_N12", "RSV_VCL_R13",
        "RSV_VCL_N14", "RSV_VCL_R15", "BLA_W_LP", "BLA_W_RADL", "BLA_N_LP", "IDR_W_RADL",
        "IDR_N_LP", "CRA_NUT", "RSV_IRAP_VCL22", "RSV_IRAP_VCL23", "RSV_VCL24", "RSV_VCL25",
        "RSV_VCL26", "RSV_VCL27", "RSV_VCL28", "RSV_VCL29", "RSV_VCL30", "RSV_VCL31",
        "VPS_NUT", "SPS_NUT", "PPS_NUT", "AUD_NUT", "EOS_NUT", "EOB_NUT", "FD_NUT",
        "PREFIX_SEI_NUT", "SUFFIX_SEI_NUT", "RSV_NVCL41", "RSV_NVCL42", "RSV_NVCL43",
        "RSV_NVCL44", "RSV_NVCL45", "RSV_NVCL46", "RSV_NVCL47", "UNSPEC48", "UNSPEC49",
        "UNSPEC50", "UNSPEC51", "UNSPEC52", "UNSPEC53", "UNSPEC54", "UNSPEC55", "UNSPEC56",
        "UNSPEC57", "UNSPEC58", "UNSPEC59", "UNSPEC60", "UNSPEC61", "UNSPEC62", "UNSPEC63",
    };
    // Values of 64 and up cannot come from the 6-bit field.
    return type < 64 ? names[type] : "INVALID";
}

size_t convertToRbsp(std::vector<uint8_t>& buffer, TComInputBitstream& bitstream, bool isVcl)
{
    std::vector<uint32_t>& epb = bitstream.epbPositions();
    epb.clear();

    const size_t size = buffer.size();
    size_t read = 0, write = 0;
    uint32_t zeros = 0;
    while (read < size) {
        // A 0x03 after two zero bytes is dropped and the zero run restarts, so 00 00 03 00 00 03
        // loses both 03 bytes. A 0x03 that ends the unit is dropped too.
        if (zeros == 2 && buffer[read] == 0x03) {
            epb.push_back(uint32_t(read));
            read++;
            zeros = 0;
            if (read == size)
                break;
        }
        zeros = buffer[read] == 0x00 ? zeros + 1 : 0;
        buffer[write++] = buffer[read++];
    }

    size_t removed = 0;
    // Each trailing zero byte of a VCL unit is cut and counted.
    if (isVcl) {
        while (write > 0 && buffer[write - 1] == 0x00) {
            write--;
            removed++;
        }
    }
    buffer.resize(write);
    return removed;
}

void parseNalUnit(InputNALUnit& nal)
{
    std::vector<uint8_t>& payload = nal.bitstream.payload();
    // 0x40 is the top bit of nal_unit_type in the first byte; it is clear for types below 32, the
    // VCL types.
    const bool isVcl = !payload.empty() && (payload[0] & 0x40) == 0;
    // Each cabac_zero_word is two zero bytes, so 5 trailing zeros count as 2.
    nal.cabacZeroWords = uint32_t(convertToRbsp(payload, nal.bitstream, isVcl) / 2);

    TComInputBitstream& bs = nal.bitstream;
    bs.rewind();
    bs.readBits(1); // forbidden_zero_bit
    nal.nalUnitType = bs.readBits(6);
    nal.layerId = bs.readBits(6);
    // nuh_temporal_id_plus1 is stored minus one.
    nal.temporalId = bs.readBits(3) - 1;
}
