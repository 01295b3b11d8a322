// The help file "fusebrat.htc": pages of text lines with control bytes, and
// the topic index found through the file's last six bytes. The file is read
// whole into `helpbuffer`; pages and lines are positions inside it.
//
// The file is outside input. Behind its bytes the buffer carries a guard,
// HTC_GUARD: a zero (ends an open string), a zero (ends the text of a link
// whose name the first one ended), the byte 2 (ends the line) and the byte 1
// (ends the page). Every walker of the page text stops at one of these, so a
// damaged file (a page without its end byte, a string without its zero)
// ends at the buffer's end and nothing reads beyond it.
#pragma once

#include <cstdint>

constexpr uint8_t HTC_ENDOFPAGE = 1;
constexpr uint8_t HTC_ENDOFLINE = 2;
constexpr uint8_t HTC_TITLE = 3;
constexpr uint8_t HTC_NOP = 4;
constexpr uint8_t HTC_HIGHLIGHT = 5;
constexpr uint8_t HTC_LINK = 6;
constexpr uint8_t HTC_LITERAL = 7;

constexpr int MAXHELPTOPICS = 500;
constexpr int TOPICNAMESIZE = 100;  // names of at most 99 characters and their zero
constexpr uint32_t HTC_FIRSTPAGE = 4;  // after the header, which the viewer does not read
constexpr uint8_t HTC_GUARD[4] = {0, 0, HTC_ENDOFLINE, HTC_ENDOFPAGE};

struct TOPIC {
  char name[TOPICNAMESIZE];
  uint32_t offset;  // of the topic's first line from the start of the file
};

extern TOPIC helptopics[MAXHELPTOPICS];
extern int16_t nrofhelptopics;

extern uint8_t* helpbuffer;  // the whole file, then HTC_GUARD; nullptr when none is loaded
extern uint32_t helpsize;    // bytes of the file
// Where the guard begins: the end of the file, or offset 4 for a file too
// short to reach the first page (the bytes up to it are zeros then).
extern const uint8_t* helpend;

// Loads the file whole (untranslated bytes) and reads its index. 0; 1 when
// it cannot be opened or read; 3 when its memory cannot be had.
int HELP_loadFile(const char* name);
// The same from bytes in memory (tests, the fuzz target): copied in, guarded,
// index read. 0, or 3 when the memory cannot be had.
int HELP_loadBytes(const uint8_t* data, uint32_t size);
void HELP_freeBuffer();

// Reads the index offset and topic count from the last six bytes and fills
// `helptopics` in file order. A damaged index gives fewer topics, never a
// read outside the `size` bytes: see the routine for each case.
void HELP_readIndex(const uint8_t* buffer, uint32_t size);

// The first topic in index order whose name equals `name`, ignoring the case
// of A to Z; -1 when none.
int16_t HELP_findTopic(const char* name);
