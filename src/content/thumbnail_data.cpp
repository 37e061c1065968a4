/*
 * Turns the text of thumbnails.json into a ThumbnailsData, or into an error line naming the faulty
 * field. parseThumbnailsText parses the JSON and lets a Reader check and fill a local result;
 * loadThumbnails adds the disk work around it, reading the file first and checking the video clips
 * last. The name lists are read before the thumbnail lists, because a thumbnail's id is compared
 * with their sizes. Both functions move the result to the caller after the last check, so a
 * failure leaves `out` as it was.
 */
#include "content/thumbnail_data.h"

#include <filesystem>

#include "content/json_text.h"
#include "game_flow/prefs_keys.h"

namespace content {

namespace {

using nlohmann::json;

// Its methods return false at the first fault, and early returns and && chains carry that up to
// parseThumbnailsText, which then takes the message from error().
class Reader : public JsonFieldReader {
public:
    using JsonFieldReader::JsonFieldReader;

    bool file(const json& j, ThumbnailsData& out) {
        if (!object(j, "", {"trainVideoClips", "shelterVideoClips", "trainAmbienceSounds", "shelterAmbienceSounds",
                            "train", "shelter"}))
            return false;
        if (!names(j, "trainVideoClips", out.trainVideoClips, false) ||
            !names(j, "shelterVideoClips", out.shelterVideoClips, false) ||
            !names(j, "trainAmbienceSounds", out.trainAmbienceSounds, true) ||
            !names(j, "shelterAmbienceSounds", out.shelterAmbienceSounds, true))
            return false;
        // Trains go first with no other list to compare with; shelters are then checked against
        // the finished train list, which makes a title unique over both kinds.
        return thumbnails(j, "train", out.train, out.trainVideoClips, out.trainAmbienceSounds, {}) &&
               thumbnails(j, "shelter", out.shelter, out.shelterVideoClips, out.shelterAmbienceSounds, out.train);
    }

private:
    // A list of non-empty strings; an ambience list may be empty (the videos then play silent).
    bool names(const json& j, std::string_view key, std::vector<std::string>& out, bool mayBeEmpty) {
        return required(j, "", key, [&](const json& v, const std::string& path) {
            if (!v.is_array()) return wrongType(v, path, "an array");
            if (v.empty() && !mayBeEmpty) return fail(path, "is empty");
            // The element is added before asText fills it, so a failed read leaves a half-filled
            // list behind; it belongs to the local result that the parse then drops.
            for (size_t i = 0; i < v.size(); ++i)
                if (!asText(v[i], indexPath(path, i), out.emplace_back())) return false;
            return true;
        });
    }

    bool thumbnails(const json& j, std::string_view key, std::vector<ThumbnailData>& out,
                    const std::vector<std::string>& clips, const std::vector<std::string>& sounds,
                    const std::vector<ThumbnailData>& others) {
        return required(j, "", key, [&](const json& v, const std::string& path) {
            if (!v.is_array()) return wrongType(v, path, "an array");
            if (v.empty()) return fail(path, "is empty");
            for (size_t i = 0; i < v.size(); ++i) {
                const std::string at = indexPath(path, i);
                // `t` stays valid for this round, as `out` does not grow again before the next
                // one. fits() relies on `t` already being the last element of `out`.
                ThumbnailData& t = out.emplace_back();
                if (!thumbnail(v[i], at, t) || !fits(t, at, clips, sounds, out, others)) return false;
            }
            return true;
        });
    }

    bool thumbnail(const json& v, const std::string& path, ThumbnailData& t) {
        if (!object(v, path, {"id", "title", "requiredLevel", "picture"})) return false;
        // The limits here are coarse: an id of 1000 passes, and fits() then holds it against the
        // real list sizes.
        return required(v, path, "id", [&](const json& x, const std::string& p) { return asIntIn(x, p, t.id, 0, 1000); }) &&
               required(v, path, "title", [&](const json& x, const std::string& p) { return asText(x, p, t.title); }) &&
               required(v, path, "requiredLevel",
                        [&](const json& x, const std::string& p) { return asIntIn(x, p, t.requiredLevel, 1, 1000); }) &&
               required(v, path, "picture", [&](const json& x, const std::string& p) { return asText(x, p, t.picture); });
    }

    // Inside its lists, a title of its own, and no other saved key's name.
    bool fits(const ThumbnailData& t, const std::string& path, const std::vector<std::string>& clips,
              const std::vector<std::string>& sounds, const std::vector<ThumbnailData>& same,
              const std::vector<ThumbnailData>& others) {
        // With 3 clips the ids 0 to 2 pass and 3 fails.
        if (static_cast<size_t>(t.id) >= clips.size())
            return fail(fieldPath(path, "id"), "= " + std::to_string(t.id) + " is outside its " +
                                                   std::to_string(clips.size()) + " video clips");
        // An empty sound list skips this check, but one that has entries must reach the id too:
        // with 5 clips and 3 sounds, id 3 passes the check above and fails here.
        if (!sounds.empty() && static_cast<size_t>(t.id) >= sounds.size())
            return fail(fieldPath(path, "id"), "= " + std::to_string(t.id) + " is outside its " +
                                                   std::to_string(sounds.size()) + " ambience sounds");
        const std::string shown = shownJson(json(t.title));
        for (std::string_view key : prefs_keys::kFixedKeys)
            if (t.title == key) return fail(fieldPath(path, "title"), "= " + shown + " is a saved key of the game");
        // rfind with position 0 can match at the very start alone, which makes it a "starts with"
        // test.
        for (std::string_view prefix : prefs_keys::kCompositePrefixes)
            if (t.title.rfind(prefix, 0) == 0)
                return fail(fieldPath(path, "title"), "= " + shown + " starts like the saved keys " +
                                                          std::string(prefix) + "...");
        auto taken = [&](const std::vector<ThumbnailData>& list, size_t upTo) {
            for (size_t k = 0; k < upTo; ++k)
                if (list[k].title == t.title) return true;
            return false;
        };
        // `t` is itself the last of `same`, so the search stops one short of the end; otherwise
        // each title would clash with itself.
        if (taken(same, same.size() - 1) || taken(others, others.size()))
            return fail(fieldPath(path, "title"), "= " + shown + " is another thumbnail's title (its upkeep job)");
        return true;
    }
};

}  // namespace

bool parseThumbnailsText(const std::string& text, const std::string& file, ThumbnailsData& out, std::string& error) {
    json j;
    if (!parseJsonText(text, file, j, error)) return false;
    Reader reader(file);
    ThumbnailsData loaded;
    if (!reader.file(j, loaded)) {
        error = reader.error();
        return false;
    }
    out = std::move(loaded);
    return true;
}

bool loadThumbnails(const std::string& dir, ThumbnailsData& out, std::string& error) {
    const std::string path = dir + "/thumbnails.json";
    std::string text;
    ThumbnailsData loaded;
    if (!readContentFile(path, "thumbnails file", text, error) || !parseThumbnailsText(text, path, loaded, error))
        return false;
    for (auto* list : {&loaded.trainVideoClips, &loaded.shelterVideoClips}) {
        // The list's address tells which key to name in the error.
        const char* key = list == &loaded.trainVideoClips ? "trainVideoClips" : "shelterVideoClips";
        for (size_t i = 0; i < list->size(); ++i) {
            std::string& clip = (*list)[i];
            const std::filesystem::path rel(clip);
            std::error_code ec;
            // Any ".." is refused, even inside a name such as "a..b". The error_code overload
            // makes a failed disk query count as "not a file" instead of throwing.
            if (rel.is_absolute() || clip.find("..") != std::string::npos || !std::filesystem::is_regular_file(dir + "/" + clip, ec)) {
                error = path + ": " + indexPath(key, i) + " = " + shownJson(nlohmann::json(clip)) +
                        " is not a file inside the content folder";
                return false;
            }
            // Prefixed after the check, so the error above shows the clip as written. With dir
            // "content", "a.mp4" becomes "content/a.mp4".
            clip = dir + "/" + clip;
        }
    }
    out = std::move(loaded);
    return true;
}

}  // namespace content
