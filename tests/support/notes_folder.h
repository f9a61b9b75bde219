// Generated notes folders for the tests and benchmarks: Korean and English notes of a small company's
// vault (meetings, people, products, projects, daily notes) with front matter, aliases, tags,
// typed and body links, headings, lists and sentences of real words. About 6.2 KB a note.
#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "src/knowledge/note_index.h"

namespace mirevox::testing {

struct NotesFolder {
    std::vector<NoteFile> files;  // sorted by path
    std::vector<std::string> titles;
    std::size_t bytes = 0;
};

// The same folder for the same count, seed and vocabulary. The plain vocabulary is a few hundred
// common words; the wide one adds words whose number grows with the folder as in real notes:
// rare words, names, compounds, amounts, codes and addresses, and Korean nouns with particles.
NotesFolder make_notes_folder(int notes, std::uint32_t seed = 42, bool wide_vocabulary = false);

// A sentence of the kind the notes hold, in Korean or English.
std::string make_sentence(std::mt19937& rng, bool korean);

// A chain of `depth` folders named "d" below the existing folder `root`, with the note "n.md" in
// each; with `side_folders`, each folder of the chain also holds a folder "z" with its own "n.md",
// which a walk in name order visits after the rest of the chain. Made one folder at a time from its
// parent, since the whole path is far longer than the system takes at once. `depth` notes in all
// (twice that with side folders); false when something could not be made.
bool write_folder_chain(const std::filesystem::path& root, int depth, bool side_folders = false);

}  // namespace mirevox::testing
