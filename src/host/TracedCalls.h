// Every host call the module traces, as data: the text the host's spy and
// error report show for it and the line they know it by. These are fixed
// texts of the interface's diagnostics, written once here and independent of
// how the calling code is written or formatted. A checked call names its entry
// (see HostCall.h); an allocation or free also passes its line to the host's
// memory check.
#pragma once

#include <cstdint>

namespace tb::host {

struct TracedCall {
  const char *text;
  int32_t line;
};

namespace traced {

// Open: the board and its frame buffers.
inline constexpr TracedCall kAllocBoard{"HAlloc(proc_id,sizeof(BoardData),&board)", 1131};
inline constexpr TracedCall kAllocFrameBuffer{"HAlloc(proc_id,frame_buffer_size,&board->BoardFrameBuffer[i])", 1589};

// Close.
inline constexpr TracedCall kFreeFrameBuffer{"HFree(proc_id,board->BoardFrameBuffer[i])", 1710};
inline constexpr TracedCall kFreeBoard{"HFree(proc_id,board)", 1736};

// Asynchronous grab.
inline constexpr TracedCall kAsyncGrab{"FGGrab(proc_id, fginst, image, num_image)", 2493};

// Grab: host variable 64 around the image creation, and the colour split.
inline constexpr TracedCall kReadVar64{"HAccessGlVar(proc_id,64,1,&save,(double)0,(char *)0,(Hkey)0,0)", 2367};
inline constexpr TracedCall kClearVar64{"HAccessGlVar(proc_id,64,0,0,(double)0,(char *)0,(Hkey)0,0)", 2368};
inline constexpr const char *kRestoreVar64Text = "HAccessGlVar(proc_id,64,0,0,(double)save,(char *)0,(Hkey)0,0)";
inline constexpr TracedCall kRestoreVar64AfterByteImageFailed{kRestoreVar64Text, 2388};
inline constexpr TracedCall kRestoreVar64AfterUint2ImageFailed{kRestoreVar64Text, 2401};
inline constexpr TracedCall kRestoreVar64TooManyBits{kRestoreVar64Text, 2408};
inline constexpr TracedCall kRestoreVar64{kRestoreVar64Text, 2412};
inline constexpr TracedCall kExtractChannels{
    "ExtractChannelsFromRGB24 (fginst, pRGBuffer, image[0].pixel.b, image[1].pixel.b, image[2].pixel.b)", 2455};

// Information queries: the defaults, and the value arrays (each query's
// allocation line is in the information table).
inline constexpr TracedCall kGetDefaults{"HFgGetDefaults(proc_id,fgClass,values,numValues)", 2740};
inline constexpr const char *kAllocInfoValuesText = "HAlloc(proc_id,size,values)";
inline constexpr TracedCall AllocInfoValues(int32_t line) {
  return {kAllocInfoValuesText, line};
}

}  // namespace traced

// Memory-check lines of the frees that are not traced (their result is ignored).
namespace memcheck {
inline constexpr int32_t kReleaseFrameBuffer = 720;  // a failed open
inline constexpr int32_t kReleaseBoard = 734;        // a failed open, the board it allocated
}  // namespace memcheck

}  // namespace tb::host
