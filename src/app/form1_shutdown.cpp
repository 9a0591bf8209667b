#include "app/form1.h"
#include "convert/avc.h"

namespace drevolk {

// A running conversion is left to finish on its own: the engine only lets go of it.
void Form1::Form_QueryUnload()
{
    RemovePreviewFile();
    AVC1_.reset();
}

void Form1::Form_Unload()
{
    AVC1_.reset();
}

} // namespace drevolk
