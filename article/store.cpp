// store.cpp -- the page's tokens in one store: names entered once and known
// by number, texts and attribute values in one byte buffer, one record of
// fixed size per token. The tree is built over it, the arrangement is a list
// of its ranges, and the renderer fills its one token from it, so that no
// step allocates per token.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "article/article.h"

namespace {

// The names every store begins with, in the order of ArticleName.
const char* const kStoreKnownNames[AN_KNOWN] = {
    "id", "class", "role", "hidden", "name", "alt", "href",
    "a", "span", "h1", "hr", "img", "li", "dt", "dd", "table", "tr", "tbody", "thead",
    "tfoot", "svg", "math", "br", "itemprop", "style", "rel", "small",
};

// A name's first eight bytes, which with its length tell most names apart
// at one comparison.
uint64_t storeKey(std::string_view name) {
    // Byte i of the name goes into bits 8i to 8i+7, and bytes past the eighth are left out, so
    // "id" gives 'i' | 'd' << 8 and the upper six bytes stay zero.
    uint64_t key = 0;
    for (size_t i = 0; i < name.size() && i < 8; ++i)
        key |= static_cast<uint64_t>(static_cast<unsigned char>(name[i])) << (8 * i);
    return key;
}

uint32_t storeHash(uint64_t key, std::string_view name) {
    // The key and the length are folded together first, so names that agree in their first eight
    // bytes but differ in length still spread apart; only bytes past the eighth are mixed in one
    // by one, and the high half is kept.
    uint64_t hash = (key ^ name.size()) * 0x9E3779B97F4A7C15u;
    for (size_t i = 8; i < name.size(); ++i) hash = (hash ^ static_cast<unsigned char>(name[i])) * 0x100000001B3u;
    return static_cast<uint32_t>(hash >> 32);
}

bool storeSame(const ArticleNameSlot& slot, const std::string& entered, uint64_t key, std::string_view name) {
    // Equal keys and lengths already prove that the first eight bytes match (shorter names leave
    // their upper key bytes zero), so only the bytes after them are compared.
    if (slot.key != key || entered.size() != name.size()) return false;
    for (size_t i = 8; i < name.size(); ++i)
        if (entered[i] != name[i]) return false;
    return true;
}

// Linear probing over a slot count that is a power of two, so the mask wraps the index; an empty
// slot must exist, which the half-full rule in ArticleStoreName keeps.
void storePlace(ArticleStore& store, uint32_t id) {
    const std::string& name = store.names[id];
    uint64_t key = storeKey(name);
    size_t mask = store.slots.size() - 1;
    size_t at = storeHash(key, name) & mask;
    while (store.slots[at].id != 0) at = (at + 1) & mask;
    // The slot holds id + 1 so that 0 can mean an empty slot.
    store.slots[at] = ArticleNameSlot{key, id + 1};
}

void storeGrowSlots(ArticleStore& store) {
    // The table starts at 64 slots and doubles, so it stays a power of two, and every name is
    // placed again under the new mask.
    store.slots.assign(store.slots.empty() ? 64 : store.slots.size() * 2, ArticleNameSlot{0, 0});
    for (size_t id = 0; id < store.names.size(); ++id) storePlace(store, static_cast<uint32_t>(id));
}

uint32_t storeBytes(ArticleStore& store, const std::string& text) {
    size_t offset = store.bytes.size();
    // Texts and values are only appended, so earlier offsets stay valid as the buffer grows.
    store.bytes += text;
    return static_cast<uint32_t>(offset);
}

uint32_t storePush(ArticleStore& store, const ArticleToken& token) {
    store.tokens.push_back(token);
    return static_cast<uint32_t>(store.tokens.size() - 1);
}

}  // namespace

void ArticleStoreInit(ArticleStore& store) {
    store.tokens.clear();
    store.attributes.clear();
    store.bytes.clear();
    store.names.clear();
    store.slots.clear();
    store.full = false;
    // The known names are entered in table order into an empty store, so each gets its position as
    // its number; their 27 names fit in 64 slots without growing.
    storeGrowSlots(store);
    for (const char* name : kStoreKnownNames) ArticleStoreName(store, name);
}

uint32_t ArticleStoreName(ArticleStore& store, std::string_view name) {
    uint64_t key = storeKey(name);
    size_t mask = store.slots.size() - 1;
    for (size_t at = storeHash(key, name) & mask;; at = (at + 1) & mask) {
        const ArticleNameSlot& slot = store.slots[at];
        if (slot.id == 0) break;
        // A match returns the number entered before, so a name seen twice keeps one number.
        if (storeSame(slot, store.names[slot.id - 1], key, name)) return slot.id - 1;
    }
    store.names.emplace_back(name);
    uint32_t id = static_cast<uint32_t>(store.names.size() - 1);
    // kept at most half full, so that a look ends soon
    if (store.names.size() * 2 > store.slots.size()) storeGrowSlots(store);
    else storePlace(store, id);
    return id;
}

uint32_t ArticleStoreAppend(ArticleStore& store, const ModernToken& token) {
    // (no more tokens than bytes of the page, which the tree reads first)
    if (store.bytes.size() > kArticleStoreLimit || store.attributes.size() > kArticleStoreLimit) store.full = true;
    // The fields are offset, length, name, kind and selfClosing: for text, a byte range, and for a
    // tag, its first attribute's index and its attribute count.
    ArticleToken record{0, 0, 0, static_cast<unsigned char>(token.kind), token.selfClosing};
    if (token.kind == MODERN_TEXT) {
        record.offset = storeBytes(store, token.text);
        record.length = static_cast<uint32_t>(token.text.size());
        return storePush(store, record);
    }
    record.name = ArticleStoreName(store, token.name);
    record.offset = static_cast<uint32_t>(store.attributes.size());
    // The reader's attribute list may hold more entries than this token uses; attributeCount tells
    // how many are current.
    size_t count = std::min(token.attributeCount, token.attributes.size());
    for (size_t i = 0; i < count; ++i) {
        const ModernAttribute& attribute = token.attributes[i];
        uint32_t name = ArticleStoreName(store, attribute.name);
        uint32_t offset = storeBytes(store, attribute.value);
        store.attributes.push_back(ArticleAttribute{name, offset, static_cast<uint32_t>(attribute.value.size())});
    }
    record.length = static_cast<uint32_t>(count);
    return storePush(store, record);
}

uint32_t ArticleStoreAddTag(ArticleStore& store, ModernTokenKind kind, uint32_t name) {
    // A tag added here starts with no attributes at the end of the attribute list;
    // ArticleStoreAddAttribute then extends it, so its attributes must be added before any other
    // token is pushed.
    uint32_t first = static_cast<uint32_t>(store.attributes.size());
    return storePush(store, ArticleToken{first, 0, name, static_cast<unsigned char>(kind), false});
}

uint32_t ArticleStoreAddText(ArticleStore& store, const std::string& text) {
    uint32_t offset = storeBytes(store, text);
    return storePush(store, ArticleToken{offset, static_cast<uint32_t>(text.size()), 0, MODERN_TEXT, false});
}

void ArticleStoreAddAttribute(ArticleStore& store, uint32_t name, uint32_t offset, uint32_t length) {
    store.attributes.push_back(ArticleAttribute{name, offset, length});
    // The attribute counts toward the last token pushed, whatever it is.
    ++store.tokens.back().length;
}

std::string_view ArticleStoreText(const ArticleStore& store, uint32_t token) {
    const ArticleToken& record = store.tokens[token];
    // Any token that is not text gives an empty view.
    if (record.kind != MODERN_TEXT) return std::string_view();
    return std::string_view(store.bytes.data() + record.offset, record.length);
}

const ArticleAttribute* ArticleStoreAttribute(const ArticleStore& store, uint32_t token, uint32_t name) {
    const ArticleToken& record = store.tokens[token];
    if (record.kind != MODERN_START) return nullptr;
    // The scan covers the tag's own attributes in order, and the first one with that name wins.
    for (uint32_t i = record.offset; i < record.offset + record.length; ++i)
        if (store.attributes[i].name == name) return &store.attributes[i];
    return nullptr;
}

std::string_view ArticleStoreValue(const ArticleStore& store, const ArticleAttribute& attribute) {
    return std::string_view(store.bytes.data() + attribute.offset, attribute.length);
}

void ArticleStoreRead(const ArticleStore& store, uint32_t token, ModernToken& out) {
    const ArticleToken& record = store.tokens[token];
    out.kind = static_cast<ModernTokenKind>(record.kind);
    out.selfClosing = record.selfClosing;
    if (record.kind == MODERN_TEXT) {
        out.name.clear();
        out.attributeCount = 0;
        out.text.assign(store.bytes.data() + record.offset, record.length);
        return;
    }
    out.text.clear();
    out.name = store.names[record.name];
    // The attribute list only grows and is never shrunk, so strings left from earlier reads keep
    // their storage; attributeCount marks how many hold this token.
    if (out.attributes.size() < record.length) out.attributes.resize(record.length);
    for (uint32_t i = 0; i < record.length; ++i) {
        const ArticleAttribute& attribute = store.attributes[record.offset + i];
        out.attributes[i].name = store.names[attribute.name];
        out.attributes[i].value.assign(store.bytes.data() + attribute.offset, attribute.length);
    }
    out.attributeCount = record.length;
}

bool ArticleNext(const ArticleArranged& arranged, ArticleCursor& cursor, ModernToken& token) {
    // For example, the ranges [2,4) and [10,11) yield tokens 2, 3 and 10, then false; an empty
    // range is passed over.
    while (cursor.range < arranged.ranges.size()) {
        const ArticleRange& range = arranged.ranges[cursor.range];
        if (cursor.next < range.begin) cursor.next = range.begin;
        if (cursor.next < range.end) {
            ArticleStoreRead(arranged.store, cursor.next++, token);
            return true;
        }
        ++cursor.range;
        // Once a range is used up, the cursor moves to the next range's start.
        if (cursor.range < arranged.ranges.size()) cursor.next = arranged.ranges[cursor.range].begin;
    }
    return false;
}
