#pragma once
// The main menu's trains and shelters: content/thumbnails.json,
//   {"trainVideoClips": [file, ...], "shelterVideoClips": [file, ...],
//    "trainAmbienceSounds": [sound, ...], "shelterAmbienceSounds": [sound, ...],
//    "train": [thumbnail, ...], "shelter": [thumbnail, ...]}
// Clip files are relative to the content folder and must exist; sounds are sound clip names.
// A thumbnail: {"id": index into its kind's clip and sound lists, "title": its name and the saved key of its
// upkeep job (unique over all thumbnails, no other saved key's name), "requiredLevel": 1 to 1000,
// "picture": picture name shown on it}.
// Unknown and repeated keys are faults.
#include <string>
#include <vector>

namespace content {

struct ThumbnailData {
    int id = 0;
    std::string title;
    int requiredLevel = 1;
    std::string picture;
};

struct ThumbnailsData {
    std::vector<std::string> trainVideoClips, shelterVideoClips;  // full paths once loaded
    std::vector<std::string> trainAmbienceSounds, shelterAmbienceSounds;
    std::vector<ThumbnailData> train, shelter;
};

// Parses the text on its own; clip names stay as written. On a fault false, `out` untouched, one line in
// `error` "<file>: <field> <what is wrong>".
bool parseThumbnailsText(const std::string& text, const std::string& file, ThumbnailsData& out, std::string& error);
// Reads `dir`/thumbnails.json and turns the clip names into paths under `dir`, each of which must be a file.
bool loadThumbnails(const std::string& dir, ThumbnailsData& out, std::string& error);

}  // namespace content
