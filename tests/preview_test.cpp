// The preview's drawing of hand-made streams (positions, fonts, widths, line
// heights, decorations, rules, overflow, links, named anchors, damage), the
// reading of records, the characters shown for bytes, and where links lead.
#include <gtest/gtest.h>


#include "database/database.h"
#include "preview/preview.h"
#include "render/render.h"
#include "tests/test_util.h"

namespace {

// Draws a whole string as one stream. Each piece's text field is an offset into that same string,
// so the tests read a piece's characters back with stream.substr(piece.text, piece.length).
PreviewDrawing Draw(const std::string& stream) {
    PreviewDrawing drawing;
    PreviewDraw(reinterpret_cast<const unsigned char*>(stream.data()), stream.size(), drawing);
    return drawing;
}

// An ITEM_TEXT with its text.
std::string Text(const std::string& text) { return Bytes({7}) + text + Bytes({0}); }
// An anchor is its code byte, then a name and an href, each ending in a zero byte. An empty name
// or href is just its terminator, so Anchor("", "") is the bare closing anchor the tests use to
// end a link.
std::string Anchor(const std::string& name, const std::string& href) {
    return Bytes({1}) + name + Bytes({0}) + href + Bytes({0});
}


// The pieces of one line.
std::vector<PreviewPiece> Pieces(const PreviewDrawing& drawing, size_t line) {
    // at() throws for a line index past the end, so a wrong index fails the test instead of
    // reading past the vector.
    const PreviewLine& l = drawing.lines.at(line);
    // A line's pieces are a contiguous run of drawing.pieces from firstPiece. The casts turn the
    // unsigned counts into the signed offsets that iterator arithmetic takes.
    return std::vector<PreviewPiece>(drawing.pieces.begin() + static_cast<long>(l.firstPiece),
                                     drawing.pieces.begin() + static_cast<long>(l.firstPiece + l.pieceCount));
}

// Parses raw record bytes as PreviewReadRecord does for the database. The tests push these records
// into a PreviewDatabase for pages and link resolution.
PreviewRecord Read(const std::string& bytes) {
    PreviewRecord record;
    PreviewReadRecord(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), record);
    return record;
}

}  // namespace

TEST(PreviewDraw, PositionsFontsWidthsAndLineHeights) {
    // Line 1 starts in stdFont and switches to largeFont: 14 pixels tall.
    // Line 2 starts in largeFont (it carries over) and switches to bold.
    // Line 3 is in bold only: 11 pixels.
    std::string stream = Bytes({5, 6, 0}) + Text("Hi") + Bytes({3, 2}) + Text("Big") +
                         Bytes({5, 6, 10, 3, 1}) + Text("b") + Bytes({5, 6, 0}) + Text("W") + Bytes({2});
    PreviewDrawing drawing = Draw(stream);
    ASSERT_FALSE(drawing.damaged) << drawing.damage;
    ASSERT_EQ(3u, drawing.lines.size());
    const PreviewLine& first = drawing.lines[0];
    EXPECT_EQ(0, first.top);
    // A line is as tall as its tallest font, 14 for largeFont, even though the line began in
    // stdFont.
    EXPECT_EQ(14, first.height);
    std::vector<PreviewPiece> pieces = Pieces(drawing, 0);
    ASSERT_EQ(2u, pieces.size());
    EXPECT_EQ(0, pieces[0].x);
    EXPECT_EQ(8, pieces[0].width);   // H 6 + i 2 in stdFont
    EXPECT_EQ(stdFont, pieces[0].font);
    EXPECT_EQ("Hi", stream.substr(pieces[0].text, pieces[0].length));
    // The second piece starts where the first ended: 0 + 8.
    EXPECT_EQ(8, pieces[1].x);       // the pen moved by the width
    EXPECT_EQ(16, pieces[1].width);  // B 6 + i 3 + g 7 in largeFont
    EXPECT_EQ(largeFont, pieces[1].font);
    // The line's right edge is the pen after its last piece: 8 + 16 = 24.
    EXPECT_EQ(24, first.right);

    // Lines stack: the second starts at the first's top plus height, 0 + 14.
    EXPECT_EQ(14, drawing.lines[1].top);
    EXPECT_EQ(14, drawing.lines[1].height);
    // The x comes from the position bytes that open this line, not from the end of the line above.
    EXPECT_EQ(10, Pieces(drawing, 1)[0].x);
    EXPECT_EQ(6, Pieces(drawing, 1)[0].width);  // b in boldFont
    // 14 + 14 = 28; the drawing's height then ends at 28 + 11 = 39.
    EXPECT_EQ(28, drawing.lines[2].top);
    EXPECT_EQ(11, drawing.lines[2].height);
    EXPECT_EQ(11, Pieces(drawing, 2)[0].width);  // W in boldFont
    EXPECT_EQ(39, drawing.height);
    EXPECT_EQ(3u, drawing.lineCount);
    // A zero height gives zero screens, not one, and 161 pixels spill into a second screen.
    EXPECT_EQ(1, PreviewScreens(drawing.height));
    EXPECT_EQ(2, PreviewScreens(161));
    EXPECT_EQ(0, PreviewScreens(0));
}

TEST(PreviewDraw, DecorationsRulesAndOverflow) {
    // Bytes outside 32 to 127 are as wide as "W"; a position of 200 and a
    // rule past the edge are drawn where they are.
    std::string stream = Bytes({5, 6, 0, 4, 1}) + Text("u") + Bytes({9, 1}) + Text("us") + Bytes({4, 0}) +
                         Text("s") + Bytes({9, 0}) + Text("n\xE9") + Bytes({5, 6, 30, 8, 160, 5, 6, 200}) +
                         Text("x") + Bytes({2});
    PreviewDrawing drawing = Draw(stream);
    ASSERT_FALSE(drawing.damaged) << drawing.damage;
    ASSERT_EQ(3u, drawing.lines.size());
    std::vector<PreviewPiece> pieces = Pieces(drawing, 0);
    ASSERT_EQ(4u, pieces.size());
    EXPECT_TRUE(pieces[0].underline && !pieces[0].strike);
    EXPECT_TRUE(pieces[1].underline && pieces[1].strike);
    EXPECT_TRUE(!pieces[2].underline && pieces[2].strike);
    EXPECT_TRUE(!pieces[3].underline && !pieces[3].strike);
    // 0xE9 lies outside 32 to 127, so it takes W's width: 5 + 8 = 13.
    EXPECT_EQ(5 + 8, pieces[3].width);  // n 5, then 0xE9 as W (8)

    const PreviewPiece rule = Pieces(drawing, 1)[0];
    EXPECT_EQ(PREVIEW_RULE, rule.kind);
    EXPECT_EQ(30, rule.x);
    EXPECT_EQ(160, rule.width);
    // A rule's right edge is its x plus width: 30 + 160 = 190.
    EXPECT_EQ(190, drawing.lines[1].right);
    EXPECT_EQ(200, Pieces(drawing, 2)[0].x);
    // Nothing clamps the overflow: the widest line is the 200 position plus x's width of 6.
    EXPECT_EQ(206, drawing.widest);

    // The page shades what lies past the edge of each line that overflows.
    PreviewDatabase database;
    // The false makes an uncompressed record body, the other form being Compressed(...) with true.
    database.records.push_back(Read(DocumentRecord("t@@[t.htm]", stream, false)));
    std::string page = PreviewRecordPage(database, 0);
    // The edge is at 160, so the shading starts there. Its width is the line's right minus 160,
    // 190 - 160 = 30 and 206 - 160 = 46, at tops 11 and 22 for 11-pixel lines.
    EXPECT_NE(std::string::npos, page.find("<rect class=o x=160 y=11 width=30 height=11 />"));
    EXPECT_NE(std::string::npos, page.find("<rect class=o x=160 y=22 width=46 height=11 />"));
    // 46 is the widest overflow, 206 - 160.
    EXPECT_NE(std::string::npos, page.find("--x:46"));
    // An underline is drawn as a 1-pixel rect just below the text baseline, as wide as the piece.
    EXPECT_NE(std::string::npos, page.find("<text y=9 textLength=5 lengthAdjust=spacingAndGlyphs>u</text>"
                                           "<rect x=0 y=10 width=5 height=1 />"));
}

TEST(PreviewDraw, LinksRunToTheNextAnchor) {
    std::string stream = Bytes({5, 6, 0}) + Anchor("\"top\"", "") + Text("one ") + Anchor("", "b.htm#Sec") +
                         Text("go") + Bytes({5, 6, 0}) + Text("on") + Anchor("", "") + Text("after") +
                         Anchor("mid", "c.htm") + Text("c") + Anchor("", "") + Bytes({2});
    PreviewDrawing drawing = Draw(stream);
    ASSERT_FALSE(drawing.damaged) << drawing.damage;
    // Only anchors with an href start links. A name-only anchor or an empty closing anchor adds
    // none.
    ASSERT_EQ(2u, drawing.links.size());
    EXPECT_EQ("b.htm#Sec", drawing.links[0].href);
    // The link's text gathers every piece until the next anchor, joining the two lines with a
    // space.
    EXPECT_EQ("go on", drawing.links[0].text);  // across a line break
    EXPECT_EQ("c.htm", drawing.links[1].href);
    EXPECT_EQ("c", drawing.links[1].text);
    // Only named anchors are listed, in stream order, with their surrounding quotes stripped.
    EXPECT_EQ((std::vector<std::string>{"top", "mid"}), drawing.anchors);  // quotes removed

    std::vector<PreviewPiece> first = Pieces(drawing, 0);
    ASSERT_EQ(3u, first.size());
    // A named anchor leaves a zero-width PREVIEW_TARGET piece where it stands, which is why the
    // first line has three pieces.
    EXPECT_EQ(PREVIEW_TARGET, first[0].kind);
    // "one " comes before the link opens; -1 means no link.
    EXPECT_EQ(-1, first[1].link);
    EXPECT_EQ(0, first[2].link);
    std::vector<PreviewPiece> second = Pieces(drawing, 1);
    ASSERT_EQ(4u, second.size());
    // The open link carries on into the next line's first piece.
    EXPECT_EQ(0, second[0].link);
    EXPECT_EQ(-1, second[1].link);  // after the closing anchor
    EXPECT_EQ(PREVIEW_TARGET, second[2].kind);
    // An anchor with both a name and an href adds a target and opens link 1.
    EXPECT_EQ(1, second[3].link);
}

TEST(PreviewDraw, DamagedStreamsAreDrawnUpToTheDamage) {
    struct Case {
        std::string stream;
        // The byte index the damage is reported at. start is 7 bytes long, so damage just after it
        // is at 7; the trailing-bytes case reports 8, the byte after the end code.
        size_t offset;
        // The exact message, compared in full.
        std::string damage;
        size_t texts;  // text pieces drawn before it
    };
    const std::string start = Bytes({5, 6, 0}) + Text("ok");
    // Drawing stops at the damage, so only "ok" is drawn. Comparing texts with all pieces also
    // shows that no damaged item leaves a piece.
    const std::vector<Case> cases = {
        {start + Bytes({12}) + Text("no") + Bytes({2}), 7, "unknown item code 12", 1},
        {start + Bytes({0, 2}), 7, "unknown item code 0", 1},
        {start + Bytes({3, 7}) + Text("no") + Bytes({2}), 7, "unknown font id 7", 1},
        {start + Bytes({7}) + "cut", 7, "unterminated text", 1},
        {start + Bytes({1}) + "name" + Bytes({0}) + "href", 7, "unterminated anchor string", 1},
        {start + Bytes({6}), 7, "item cut off by the end of the stream", 1},
        {start, 7, "the stream ends without ITEM_EOT", 1},
        {start + Bytes({2, 7}) + "x", 8, "2 bytes after ITEM_EOT", 1},
        {"", 0, "the stream ends without ITEM_EOT", 0},
    };
    for (const Case& c : cases) {
        PreviewDrawing drawing = Draw(c.stream);
        EXPECT_TRUE(drawing.damaged) << Hex(c.stream);
        EXPECT_EQ(c.offset, drawing.damageOffset) << Hex(c.stream);
        EXPECT_EQ(c.damage, drawing.damage) << Hex(c.stream);
        // An empty stream reports offset 0 and draws nothing.
        EXPECT_EQ(c.texts, drawing.pieces.size()) << Hex(c.stream);
    }
}

TEST(PreviewRecord, ReadsKeysBodiesAndDamage) {
    const std::string stream = Bytes({5, 6, 0}) + Text("Hello") + Bytes({2});
    PreviewRecord plain = Read(DocumentRecord("News@@[index.htm]", stream, false));
    // An '@@' key is named and not followed; a '::' key counts as followed.
    EXPECT_TRUE(plain.document && plain.named && !plain.followed && !plain.compressed);
    EXPECT_EQ("News", plain.title);
    EXPECT_EQ("index.htm", plain.path);
    EXPECT_TRUE(plain.problems.empty());
    // An uncompressed body is kept byte for byte.
    EXPECT_EQ(stream, std::string(plain.body.begin(), plain.body.end()));

    PreviewRecord packed = Read(DocumentRecord("News::[sub/b.htm]", Compressed(stream), true));
    EXPECT_TRUE(packed.followed && packed.compressed);
    EXPECT_EQ("sub/b.htm", packed.path);
    // A compressed body is expanded back to the same stream with no problem noted.
    EXPECT_EQ(stream, std::string(packed.body.begin(), packed.body.end()));
    EXPECT_TRUE(packed.problems.empty());

    struct KeyCase {
        std::string key, title, path;
        bool named, followed;
    };
    // The title is whatever precedes the last "@@[" when the key ends in ']'. Empty brackets still
    // count as named, and a key without its closing bracket stays whole and unnamed.
    for (const KeyCase& c : std::vector<KeyCase>{
             {"[a.htm]@@[a.htm]", "[a.htm]", "a.htm", true, false},
             {"Q::[x]@@[a.htm]", "Q::[x]", "a.htm", true, false},
             {"T@@[]", "T", "", true, false},
             {"plain key", "plain key", "", false, false},
             {"T@@[a.htm", "T@@[a.htm", "", false, false}}) {
        PreviewRecord record;
        record.key = c.key;
        // PreviewSplitKey works only from record.key, so these cases need no record bytes.
        PreviewSplitKey(record);
        EXPECT_EQ(c.title, record.title) << c.key;
        EXPECT_EQ(c.path, record.path) << c.key;
        EXPECT_EQ(c.named, record.named) << c.key;
        EXPECT_EQ(c.followed, record.followed) << c.key;
    }

    // Each kind of damage is described once; a cut body does not also report
    // the ITEM_EOT it lost.
    struct DamageCase {
        // Raw record bytes, not a stream.
        std::string record;
        // The single problem expected.
        std::string problem;
    };
    // The second record writes its body length as the decimal text "50" between zero bytes, while
    // the stream holds 3 + 7 + 1 = 11 bytes.
    for (const DamageCase& c : std::vector<DamageCase>{
             {"junk", "not a document record: no key, body length and body in its 4 bytes"},
             {"a@@[a]" + Bytes({0}) + "50" + Bytes({0}) + stream,
              "body cut short: the record holds 11 of its 50 bytes"},
             {DocumentRecord("a@@[a]", stream, false) + "zz", "2 bytes after the body that its length gives"},
             {DocumentRecord("a@@[a]", Bytes({3, 5, 6, 0, 0x80, 0x50}), true),
              "compressed body does not expand: bad code at byte 4 of 6"},
             {DocumentRecord("a@@[a]", Bytes({5, 6, 0, 12, 2}), false),
              "damaged stream at byte 3: unknown item code 12"}}) {
        PreviewRecord record = Read(c.record);
        // Exactly one problem is reported for each record, so the cut body's missing ITEM_EOT is
        // not counted again.
        ASSERT_EQ(1u, record.problems.size()) << Hex(c.record) << " " << record.problems.back();
        EXPECT_EQ(c.problem, record.problems[0]);
    }
}

TEST(PreviewOutput, BytesAreShownAsTheHandheldsCharacters) {
    // Each of < & > " ' is escaped; other printable ASCII such as ~ passes through.
    EXPECT_EQ("A&lt;&amp;&gt;&quot;&#39;~", PreviewHtml("A<&>\"'~"));
    // Bytes from 128 up are read as Windows-1252 and written as UTF-8.
    EXPECT_EQ("\xE2\x82\xAC\xC3\xA9\xC2\xA0\xE2\x80\x94", PreviewHtml("\x80\xE9\xA0\x97"));
    // No character: control bytes, DEL and the codes Windows-1252 leaves empty.
    const std::string placeholder = "\xEF\xBF\xBD";
    // Each byte with no character becomes one placeholder, so four bytes give four.
    EXPECT_EQ(placeholder + placeholder + placeholder + placeholder, PreviewHtml("\x01\x09\x7F\x81"));
    // Space and non-ASCII bytes are percent-encoded, the latter as their UTF-8 bytes; - _ . ~ stay
    // as they are.
    EXPECT_EQ("a%20b%C3%A9-_.~", PreviewFragment("a b\xE9-_.~"));
    // Page names are zero-padded to four digits; a longer number is kept whole.
    EXPECT_EQ("0001.html", PreviewPageName(1));
    EXPECT_EQ("12345.html", PreviewPageName(12345));
}

TEST(PreviewLinks, ResolveByPathThenByPathCanonicalisedAgain) {
    std::string links = Bytes({5, 6, 0}) +
                        Anchor("", "sub/Page.htm#Part") + Text("exact") +         // path, fragment there
                        Anchor("", "\"sub/page.htm#nowhere\"") + Text("top") +    // quotes; no such anchor
                        Anchor("", "x/y/../../c.htm") + Text("again") +           // second canonical form
                        Anchor("", "sub/other.htm") + Text("broken") + Anchor("", "") + Bytes({2});
    std::string target = Bytes({5, 6, 0}) + Anchor("\"Part\"", "") + Text("t") + Bytes({2});
    std::string plain = Bytes({5, 6, 0, 2});
    PreviewDatabase database;
    database.records.push_back(Read(DocumentRecord("A@@[index.htm]", links, false)));
    database.records.push_back(Read(DocumentRecord("A::[sub/page.htm]", target, false)));
    database.records.push_back(Read(DocumentRecord("A::[c.htm]", plain, false)));
    // This record shares a path with record B-less "A::[sub/page.htm]" above it, and links go to
    // the first record with a path, so it is never a target.
    database.records.push_back(Read(DocumentRecord("B::[sub/page.htm]", plain, false)));  // not the first
    // Numbers start at 1 and name the pages, so record index 1 becomes 0002.html.
    for (size_t i = 0; i < database.records.size(); ++i) database.records[i].number = static_cast<int>(i + 1);
    // Fills target, fragment, fragmentFound and problem for the links of every record.
    PreviewResolveLinks(database);

    const std::vector<PreviewLink>& resolved = database.records[0].drawing.links;
    ASSERT_EQ(4u, resolved.size());
    // target is a record index. "sub/Page.htm" still matched "sub/page.htm", so the path match
    // ignores case.
    EXPECT_EQ(1, resolved[0].target);
    EXPECT_EQ("Part", resolved[0].fragment);
    EXPECT_TRUE(resolved[0].fragmentFound);
    EXPECT_EQ(1, resolved[1].target);
    EXPECT_EQ("nowhere", resolved[1].fragment);
    // A fragment with no matching anchor is kept but marked not found, and the page link then
    // drops it.
    EXPECT_FALSE(resolved[1].fragmentFound);
    // The first lookup of "x/y/../../c.htm" fails; its second canonical form, c.htm, finds record
    // index 2.
    EXPECT_EQ(2, resolved[2].target);
    EXPECT_EQ(-1, resolved[3].target);
    EXPECT_EQ("no record has the path 'sub/other.htm'", resolved[3].problem);
    // Only the link with target -1 counts as broken.
    EXPECT_EQ(1, PreviewBrokenLinks(database.records[0]));

    std::string page = PreviewRecordPage(database, 0);
    EXPECT_NE(std::string::npos, page.find("<a href=\"0002.html#Part\"><text"));
    EXPECT_NE(std::string::npos, page.find("<a href=\"0002.html\"><text"));
    EXPECT_NE(std::string::npos, page.find("<a href=\"0003.html\"><text"));
    // A broken link is drawn in a group of class x whose title names the missing path.
    EXPECT_NE(std::string::npos, page.find("<g class=\"x\"><title>broken link: sub/other.htm</title><text"));
    // The anchor "Part" becomes the target rect's id on the second record's page, which "#Part"
    // points at.
    EXPECT_NE(std::string::npos, PreviewRecordPage(database, 1).find("<rect class=t id=\"Part\""));

    PreviewTotals totals = PreviewCount(database);
    EXPECT_EQ(4, totals.records);
    EXPECT_EQ(4, totals.links);
    EXPECT_EQ(1, totals.broken);
    // Anchors are counted over the whole database; only "Part" exists.
    EXPECT_EQ(1, totals.anchors);
    EXPECT_EQ(0, totals.damaged);
}
