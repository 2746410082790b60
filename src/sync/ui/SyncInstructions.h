#pragma once

namespace welmora::views {
class SurfaceCard;
}

namespace welmora::sync {

// The card "Jak to działa": the four numbered steps of pairing a phone.
views::SurfaceCard* instructionsCard();

}  // namespace welmora::sync
