#pragma once
// The settings that name the advertising units.
namespace ad_unit_ids {
inline constexpr const char* Interstitial = "InterstitialAdUnitId";
inline constexpr const char* Rewarded = "RewardedAdUnitId";
inline constexpr const char* Banner = "BannerAdUnitId";
}  // namespace ad_unit_ids
