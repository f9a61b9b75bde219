// Generated notes folders for the tests and benchmarks: Korean and English notes of a small company's
// vault (meetings, people, products, projects, daily notes) with front matter, aliases, tags,
// typed and body links, headings, lists and sentences of real words. About 6.2 KB a note.
#pragma once

#include <cstdint>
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

}  // namespace mirevox::testing
