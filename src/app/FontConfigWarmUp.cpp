#include "app/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

namespace welmora::app {

FontConfigWarmUp::FontConfigWarmUp() : thread_([] { FcInit(); }) {}

FontConfigWarmUp::~FontConfigWarmUp()
{
    thread_.join();
}

}  // namespace welmora::app
