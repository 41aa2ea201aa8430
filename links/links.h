// links.h -- the link registry: canonical references and the table of
// cross-linked documents that drives the conversion of linked documents.
#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// One entry of the registry.
struct CrossLink {
    bool hasTitle = false;
    std::string title;     // referring title when the entry was made
    std::string path;      // canonical reference
    bool available = false;
    bool converted = false;
    int depth = 0;         // links away from the document named for conversion
    std::string root;      // the folder that named document lies in (canonical)
};

// The registry of one run: owned by whoever converts, handed to everything
// that registers or looks up a document.
struct LinkRegistry {
    // A deque keeps every entry at the address it was given, so callers may
    // hold CrossLink pointers while the pass adds further entries.
    std::deque<CrossLink> entries;
    // Path -> index of the first entry (in registration order) with that path.
    std::unordered_map<std::string, size_t> index;
    // (device, inode) -> index of the first entry that names that regular file.
    std::map<std::pair<unsigned long long, unsigned long long>, size_t> files;
    // Every entry before this index is converted or unavailable; both are
    // final, so the search for the next pending entry never looks back.
    size_t pendingFrom = 0;
    // Entries that name no file (missing, or outside a book): they are kept
    // so that each is reported once, but take none of the registry's places,
    // which are for pages.
    size_t unavailable = 0;
    bool fullReported = false;
};

struct CommonListings;

// The document whose links are being registered, as the registry needs to
// know it: whoever converts a document makes one and hands it to everything
// that registers or resolves its links; the registry itself keeps none.
struct LinkContext {
    // The directory its links are joined to ("" for none), and the title
    // that entries made meanwhile carry ("" for none).
    std::string directory;
    std::string referringTitle;
    // How far links are followed: the document lies depth links away from
    // the document named for conversion, which lies in the folder root
    // (canonical; "" for the working directory). A new target more than
    // maxDepth links away (maxDepth -1: no limit), or outside root while
    // below is on, is not followed: no entry, its link is kept as text.
    int depth = 0;
    int maxDepth = -1;
    bool below = false;
    std::string root;
    // On while a book's documents are converted: no reference looks at the disk.
    bool sealed = false;
    // The directory listings of the run, through which a target is looked
    // for on the disk; with none, each look reads the directories afresh.
    CommonListings* listings = nullptr;
};

// Rewrites a reference into its canonical form, in place.
void MakeCanonical(std::string& reference);

// The word list used by MakeCanonical: a path's words between slashes, and
// the walk over them.
struct PathWords {
    std::vector<std::string> words;
    size_t position = 0;  // the next word handed out
};
void SplitIntoWords(PathWords& words, const std::string& text);
const char* FirstPathWord(PathWords& words);   // nullptr when the list is empty
const char* NextPathWord(PathWords& words);    // nullptr at the end
void FreePathWords(PathWords& words);

bool IsExternalReference(const std::string& text);
// The tests of the modern reading. Whether a reference begins with a scheme
// ("http:", "mailto:", "c++:"; "file:" is a local file and no scheme).
bool ReferenceHasScheme(const std::string& reference);
// Whether a path ends with the name of an HTML page (".htm", ".html",
// ".xhtml" or ".shtml", in any case).
bool ReferenceNamesPage(const std::string& path);
// Decodes the "%" escapes of a reference's path (not of its "#" fragment) to
// the bytes they stand for; an escape without two hex digits, and one of "#",
// stays as it is.
// False for an escape of the zero byte, which names no file.
bool ReferencePercentDecode(std::string& reference);
// Removes the "." segments of a path, and each ".." with the segment before
// it, as a browser resolves a relative reference; leading ".." segments stay,
// and a "#" fragment is kept as it is.
void ReferenceRemoveDotSegments(std::string& path);

CrossLink* CrossLinkFind(LinkRegistry& links, const std::string& reference);
CrossLink* CrossLinkStore(LinkRegistry& links, const LinkContext& context, const std::string& canonicalReference);
// Registers the target of a link (see links.cpp). With storedPath, a target
// that no entry has under its canonical path but that is the same file as an
// entry's (an existing regular file) makes no entry: storedPath gets the
// reference the link is to be written with, that entry's path followed by the
// reference's "#" fragment, if any. Otherwise storedPath is emptied. Without
// it (a document named for conversion), every new path gets its entry.
bool CrossLinkRegisterLink(LinkRegistry& links, const LinkContext& context, const std::string& reference,
                           std::string* storedPath = nullptr);
// The same for a reference already joined to the document's directory (it is
// not joined to it again).
bool CrossLinkRegisterJoined(LinkRegistry& links, const LinkContext& context, const std::string& joined,
                             std::string* storedPath = nullptr);
// Registers a document about to be converted, as CrossLinkRegisterLink
// registers a link (its name joined to the context's directory, a
// new entry for every new path), and returns its entry: none for an external
// reference or when the registry is full. The document is marked converted
// through this entry, so that it is not converted again under its joined path.
CrossLink* CrossLinkRegisterDocument(LinkRegistry& links, const LinkContext& context, const std::string& name);
void CrossLinkMarkConverted(LinkRegistry& links, const LinkContext& context, const std::string& documentPath);
// Documents read from inside a container (a book's chapters), not from disk.
// CrossLinkStoreInner gives the reference an entry that is available and
// converted, so links to it are kept and the cross-link pass never opens it
// on disk. While the context is sealed, a new entry never looks at the disk:
// it is unavailable, silently, so no path of a book leads out of it.
void CrossLinkStoreInner(LinkRegistry& links, const std::string& reference);
// Marks this very entry converted (the flag is never cleared again).
void CrossLinkMarkEntryConverted(CrossLink* entry);
CrossLink* CrossLinkNextPending(LinkRegistry& links);
std::string CrossLinkPath(const CrossLink* entry);
const char* CrossLinkTitle(const CrossLink* entry);  // nullptr when none

// The reference joined to the context's directory (as written, not made
// canonical), in joined, which is emptied first.
void CrossLinkJoin(const LinkContext& context, const std::string& reference, std::string& joined);

// Whether a canonical path lies in the folder root (canonical; "" for the
// working directory) or below it.
bool CrossLinkIsBelow(const std::string& path, const std::string& root);
// The canonical folder of a document's path, as CrossLinkIsBelow takes it.
std::string CrossLinkFolder(const std::string& path);

// Empties the registry, as at the start of a run.
void CrossLinkReset(LinkRegistry& links);
// Number of entries in the registry.
size_t CrossLinkCount(const LinkRegistry& links);
