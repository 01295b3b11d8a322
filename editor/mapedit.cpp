// The map editor: the map area shows 20 x 8 of the map's 18 rows at 32 x 32
// pixels a cell and scrolls (keys, wheel, scroll bar); the strip below the lower panel is the palette
// of pieces; the left button paints, the right one picks, and every change
// of the session can be undone and redone. Saving checks the map as the
// game would and replaces the file whole.
#include "editor/mapedit.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "editor/editor.h"
#include "editor/mapdoc.h"
#include "editor/mapicons.h"
#include "game/maps/map.h"
#include "game/maps/utf8.h"
#include "pc/pc.h"
#include "toolkit/dialogs.h"
#include "toolkit/events.h"
#include "toolkit/fonts.h"
#include "toolkit/frames.h"
#include "toolkit/gadgets.h"
#include "toolkit/messages.h"
#include "toolkit/pcx.h"
#include "toolkit/pointer.h"
#include "toolkit/primitives.h"
#include "toolkit/screen.h"
#include "toolkit/textfield.h"
#include "toolkit/timer.h"
#include "toolkit/windows.h"

extern char** environ;

namespace {

constexpr int16_t EDITORMODE = 0x101;
constexpr int WINDOWSCALE = 4;
constexpr int16_t FONT = 0;

// Screen places.
constexpr int16_t AREAX1 = 0, AREAY1 = 42, AREAX2 = 639, AREAY2 = 297;  // 20 x 8 cells
constexpr int VISIBLEROWS = (AREAY2 - AREAY1 + 1) / ICON;
constexpr int MAXTOPROW = MAP_ROWS - VISIBLEROWS;
constexpr int16_t BARX1 = 628;  // the scroll bar over the area's right edge
constexpr int16_t STRIPX1 = 0, STRIPY1 = 379, STRIPX2 = 639, STRIPY2 = 474;  // 20 x 3 cells
constexpr int16_t STATUSY = 24;    // in the upper panel
constexpr int16_t MESSAGEX = 340;  // in the lower panel, beside the name field
constexpr int16_t MESSAGEY = 345;

constexpr uint16_t GADGET_MAPAREA = GADGET_CUSTOM | 1;
constexpr uint16_t GADGET_PIECESTRIP = GADGET_CUSTOM | 2;

enum BUTTONID : int16_t { ID_NEW = 1, ID_OPEN, ID_SAVE, ID_SAVEAS, ID_TEST, ID_QUIT, ID_NAME };

// ---- State -----------------------------------------------------------------------

MAPDOC doc;
std::string path;
std::string filename;  // shown in the title and messages
ICONS icons;
int toprow = 0;
int chosen = 0;  // index into pieces
int hovercolumn = -1, hoverrow = -1;
bool painting = false, dragbar = false;
bool areadirty = true, stripdirty = true, statusdirty = true;
std::string message;
char title[96];

// ---- Gadgets (coordinates: the window has no body, its body origin is -1, -1)

constexpr int16_t bx(int16_t screenx) { return int16_t(screenx + 1); }

char namebuffer[MAP_NAMESIZE];
TAG quittag{"Leave the editor (asks first when the map has changes)"};
TAG saveastag{"Write the map to another file"};
TAG testtag{"Play the map as it is against a computer player"};
TAG savetag{"Check the map and write it to its file (Ctrl+S)"};
TAG opentag{"Edit another map file"};
TAG newtag{"Start a new, empty map (undo brings the old one back)"};
STRINGGADGET namefield{{GADGET_STRING, nullptr, nullptr}, ID_NAME, bx(10), bx(340), 280, 21, 0, "Na_me", FONT,
                       STR_LABELLEFT};
BUTTON quitbutton{{GADGET_BUTTON, &quittag, &namefield}, ID_QUIT, bx(544), bx(306), bx(630), bx(330), BUT_NODEFAULT,
                  "_Quit", FONT};
BUTTON testbutton{{GADGET_BUTTON, &testtag, &quitbutton}, ID_TEST, bx(376), bx(306), bx(462), bx(330),
                  BUT_NODEFAULT, "_Test", FONT};
BUTTON saveasbutton{{GADGET_BUTTON, &saveastag, &testbutton}, ID_SAVEAS, bx(282), bx(306), bx(368), bx(330),
                    BUT_NODEFAULT, "Save _as", FONT};
BUTTON savebutton{{GADGET_BUTTON, &savetag, &saveasbutton}, ID_SAVE, bx(188), bx(306), bx(274), bx(330),
                  BUT_NODEFAULT, "_Save", FONT};
BUTTON openbutton{{GADGET_BUTTON, &opentag, &savebutton}, ID_OPEN, bx(94), bx(306), bx(180), bx(330), BUT_NODEFAULT,
                  "_Open", FONT};
BUTTON newbutton{{GADGET_BUTTON, &newtag, &openbutton}, ID_NEW, bx(0), bx(306), bx(86), bx(330), BUT_NODEFAULT,
                 "_New", FONT};
MAPGADGET strip{{GADGET_PIECESTRIP, nullptr, &newbutton}, STRIPX1, STRIPY1, STRIPX2, STRIPY2};
MAPGADGET area{{GADGET_MAPAREA, nullptr, &strip}, AREAX1, AREAY1, AREAX2, AREAY2};
WINDOW editwindow{0, 0, 0, 639, 479, title,
                  WIN_BORDERLESS | WIN_NOBODY | WIN_NOTDRAGABLE | WIN_DONOTSAVEBACKGROUND, &area};



// ---- Drawing ---------------------------------------------------------------------

void label(const char* text, int16_t x, int16_t y) {
  drawText(FONT, text, int16_t(x + 1), int16_t(y + 1), COL_DARK);
  drawText(FONT, text, x, y, COL_LIGHT);
}

// The things standing on cell (column, row), drawn at (x, y).
void drawThings(int column, int row, int16_t x, int16_t y, int16_t clip1, int16_t clip2) {
  const MAPDATA& m = doc.map;
  auto standsOn = [&](MAPTHING t, const MAPPOS& p) {
    const MAPCELL c = MAP_cellOf(t, p.x, p.y);
    return c.column == column && c.row == row;
  };
  // The figures first, then their labels: a start on the one-player start's
  // cell (as in the classic arena) hides neither label.
  const int item = DOC_itemAt(m, column, row);
  if (item >= 0) ICONS_draw(icons.item, x, y, true, clip1, clip2);
  if (standsOn(MAPTHING_WALKER, m.walker)) ICONS_draw(icons.walker, x, y, true, clip1, clip2);
  const bool oneplayer = standsOn(MAPTHING_PLAYER, m.oneplayer);
  bool players[MAP_NROFPLAYERS] = {};
  for (int k = 0; k < MAP_NROFPLAYERS; ++k) players[k] = standsOn(MAPTHING_PLAYER, m.players[k]);
  if (oneplayer || std::find(std::begin(players), std::end(players), true) != std::end(players))
    ICONS_draw(icons.player, x, y, true, clip1, clip2);
  if (item >= 0) {
    const char digit[2] = {char('0' + m.items[item].itemtype % 10), 0};
    label(digit, int16_t(x + 23), int16_t(y + 19));
  }
  if (oneplayer) label("1p", int16_t(x + 1), int16_t(y + 1));
  for (int k = 0; k < MAP_NROFPLAYERS; ++k)
    if (players[k]) {
      const char digit[2] = {char('1' + k), 0};
      label(digit, int16_t(x + 23), int16_t(y + 1));
    }
}

void drawArea() {
  for (int r = 0; r < VISIBLEROWS; ++r)
    for (int q = 0; q < MAP_COLUMNS; ++q) {
      const int row = toprow + r;
      const int16_t x = int16_t(AREAX1 + q * ICON), y = int16_t(AREAY1 + r * ICON);
      ICONS_draw(icons.tiles[doc.map.tiles[row * MAP_COLUMNS + q] % MAP_NROFTILES], x, y, false, AREAY1, AREAY2);
      drawThings(q, row, x, y, AREAY1, AREAY2);
    }
  // The scroll bar: its thumb shows which rows are in view.
  fillRect(BARX1, AREAY1, AREAX2, AREAY2, COL_SHADE);
  const int track = AREAY2 - AREAY1 + 1, thumb = track * VISIBLEROWS / MAP_ROWS;
  const int16_t ty = int16_t(AREAY1 + (track - thumb) * toprow / MAXTOPROW);
  fillRect(int16_t(BARX1 + 1), ty, int16_t(AREAX2 - 1), int16_t(ty + thumb - 1), COL_FACE);
  drawRect(int16_t(BARX1 + 1), ty, int16_t(AREAX2 - 1), int16_t(ty + thumb - 1), COL_DARK);
  if (hovercolumn >= 0 && hoverrow >= toprow && hoverrow < toprow + VISIBLEROWS) {
    const int16_t x = int16_t(AREAX1 + hovercolumn * ICON), y = int16_t(AREAY1 + (hoverrow - toprow) * ICON);
    drawRect(x, y, int16_t(x + ICON - 1), int16_t(y + ICON - 1), COL_LIGHT);
  }
}

void drawPiece(int k, int16_t x, int16_t y) {
  const PIECE p = pieces[size_t(k)];
  ICONS_draw(icons.tiles[p.kind == PIECE_TILE ? p.value : sheetlayout::TILENR_FLOOR], x, y, false, STRIPY1,
             STRIPY2);
  char text[4] = {};
  switch (p.kind) {
    case PIECE_TILE: break;
    case PIECE_START:
      ICONS_draw(icons.player, x, y, true, STRIPY1, STRIPY2);
      text[0] = char('1' + p.value);
      label(text, int16_t(x + 23), int16_t(y + 1));
      break;
    case PIECE_ONEPLAYER:
      ICONS_draw(icons.player, x, y, true, STRIPY1, STRIPY2);
      label("1p", int16_t(x + 1), int16_t(y + 1));
      break;
    case PIECE_ITEM:
      ICONS_draw(icons.item, x, y, true, STRIPY1, STRIPY2);
      text[0] = char('0' + p.value);
      label(text, int16_t(x + 23), int16_t(y + 19));
      break;
    case PIECE_WALKER: ICONS_draw(icons.walker, x, y, true, STRIPY1, STRIPY2); break;
    case PIECE_ERASER:
      for (int d = 6; d < ICON - 6; ++d) {
        for (int w = 0; w < 3; ++w) {
          fillRect(int16_t(x + d + w - 1), int16_t(y + d), int16_t(x + d + w - 1), int16_t(y + d), COL_DARK);
          fillRect(int16_t(x + ICON - 1 - d - w + 1), int16_t(y + d), int16_t(x + ICON - 1 - d - w + 1),
                   int16_t(y + d), COL_DARK);
        }
      }
      break;
  }
}

void drawStrip() {
  fillRect(STRIPX1, STRIPY1, STRIPX2, STRIPY2, COL_FACE);
  for (int k = 0; k < NROFPIECES; ++k) {
    const int16_t x = int16_t(STRIPX1 + (k % MAP_COLUMNS) * ICON), y = int16_t(STRIPY1 + (k / MAP_COLUMNS) * ICON);
    drawPiece(k, x, y);
  }
  const int16_t x = int16_t(STRIPX1 + (chosen % MAP_COLUMNS) * ICON);
  const int16_t y = int16_t(STRIPY1 + (chosen / MAP_COLUMNS) * ICON);
  drawRect(x, y, int16_t(x + ICON - 1), int16_t(y + ICON - 1), COL_LIGHT);
  drawRect(int16_t(x + 1), int16_t(y + 1), int16_t(x + ICON - 2), int16_t(y + ICON - 2), COL_DARK);
}

void drawStatus() {
  drawPanel(0, 20, 639, 41);
  std::string s = std::string(doc.map.name) + "  -  " + filename + (DOC_modified(doc) ? " (changed)" : "");
  s += "  -  " + pieceName(pieces[size_t(chosen)]);
  if (hovercolumn >= 0) s += "  -  column " + std::to_string(hovercolumn) + ", row " + std::to_string(hoverrow);
  drawText(FONT, s.c_str(), 8, STATUSY, COL_DARK);
  fillRect(MESSAGEX, MESSAGEY, 637, int16_t(MESSAGEY + fontHeight(FONT)), COL_FACE);
  drawText(FONT, message.c_str(), MESSAGEX, MESSAGEY, COL_DARK);
}

void redraw() {
  if (!areadirty && !stripdirty && !statusdirty) return;
  {
    PointerHidden hidden;
    if (areadirty) drawArea();
    if (stripdirty) drawStrip();
    if (statusdirty) drawStatus();
  }
  areadirty = stripdirty = statusdirty = false;
}

void changed() { areadirty = statusdirty = true; }

// Everything anew: the window (its title), the lower panel and its gadgets, the map.
void drawScreen() {
  hidePointer();
  drawWindow(&editwindow);
  drawPanel(0, 298, 639, 378);
  drawGadgetList(editwindow.gadgets);
  showPointer();
  areadirty = stripdirty = statusdirty = true;
  redraw();
}

void scrollTo(int row) {
  row = std::clamp(row, 0, MAXTOPROW);
  if (row != toprow) {
    toprow = row;
    areadirty = true;
  }
}

// ---- The gadgets' steps ---------------------------------------------------------

bool pointerIn(const MAPGADGET* g) {
  return mousex >= g->x1 && mousex <= g->x2 && mousey >= g->y1 && mousey <= g->y2;
}

void setHover(int column, int row) {
  if (column == hovercolumn && row == hoverrow) return;
  hovercolumn = column;
  hoverrow = row;
  areadirty = statusdirty = true;
}

void stepArea(MAPGADGET* g) {
  const bool press = leftbutton && !prevleft;
  if (!leftbutton) {
    if (painting) DOC_endStroke(doc);
    painting = dragbar = false;
  }
  if (dragbar || (press && pointerIn(g) && mousex >= BARX1)) {
    dragbar = true;
    const int track = AREAY2 - AREAY1 + 1, thumb = track * VISIBLEROWS / MAP_ROWS;
    scrollTo(((mousey - AREAY1 - thumb / 2) * MAXTOPROW + (track - thumb) / 2) / (track - thumb));
    setHover(-1, -1);
    return;
  }
  if (!pointerIn(g) || mousex >= BARX1) {
    setHover(-1, -1);
    return;
  }
  const int column = (mousex - g->x1) / ICON, row = toprow + (mousey - g->y1) / ICON;
  setHover(column, row);
  if (press) {
    painting = true;
    DOC_beginStroke(doc);
  }
  if (painting && DOC_paint(doc, pieces[size_t(chosen)], column, row)) changed();
  if (rightbutton && !prevright) {
    const int k = pieceIndex(DOC_pick(doc, column, row));
    if (k >= 0 && k != chosen) {
      chosen = k;
      stripdirty = statusdirty = true;
    }
  }
}

void stepStrip(MAPGADGET* g) {
  if (!(leftbutton && !prevleft) || !pointerIn(g)) return;
  const int k = (mousey - g->y1) / ICON * MAP_COLUMNS + (mousex - g->x1) / ICON;
  if (k < NROFPIECES && k != chosen) {
    chosen = k;
    stripdirty = statusdirty = true;
  }
}

void drawHook(GADGET*) {}
void eraseHook(GADGET*) {}
void stepHook(GADGET* g) {
  if (g->type == GADGET_MAPAREA) stepArea(static_cast<MAPGADGET*>(g));
  else if (g->type == GADGET_PIECESTRIP) stepStrip(static_cast<MAPGADGET*>(g));
}

// ---- Commands ---------------------------------------------------------------------

void say(const std::string& text) {
  message = text;
  statusdirty = true;
}

// The problems that keep the game from playing the map, in a message box;
// false when there are some.
bool playable(const char* what) {
  const std::vector<MAPPROBLEM> problems = MAP_check(doc.map);
  if (!problems.empty()) {
    std::vector<std::string> texts = {std::string("The map is not ") + what + ": the game could not play it."};
    for (const MAPPROBLEM& p : problems) {
      if (int(texts.size()) == MSGBOX_MAXLINES - 1) {
        texts.push_back("... and " + std::to_string(problems.size() - texts.size() + 1) + " more");
        break;
      }
      texts.push_back(p.text);
    }
    std::vector<const char*> lines;
    for (const std::string& t : texts) lines.push_back(t.c_str());
    const char* ok[] = {"_OK"};
    const std::string title = std::string("Not ") + what;
    messageBox(title.c_str(), lines.data(), int(lines.size()), ok, 1, 0, 0);
    say(title + ": " + std::to_string(problems.size()) + (problems.size() == 1 ? " problem" : " problems"));
    return false;
  }
  return true;
}

bool save() {
  if (!playable("saved")) return false;
  std::string error;
  if (!MAP_save(path.c_str(), doc.map, error)) {
    const char* lines[] = {"The map is not saved:", error.c_str()};
    const char* ok[] = {"_OK"};
    messageBox("Not saved", lines, 2, ok, 1, 0, 0);
    say("Not saved");
    return false;
  }
  DOC_markSaved(doc);
  say("Saved " + filename);
  return true;
}

// May the map be left? Asks when it has changes.
bool mayLeave() {
  if (!DOC_modified(doc)) return true;
  const std::string text = filename + " has changes that are not saved.";
  const char* lines[] = {text.c_str()};
  const char* choices[] = {"_Save", "_Discard", "_Cancel"};
  switch (messageBox("Unsaved changes", lines, 1, choices, 3, 0, 2)) {
    case 0: return save();
    case 1: return true;
    default: return false;
  }
}

// The map's name as the name field shows it.
void showName() { setStringText(&namefield, doc.map.name); }

// A change of the whole map (New, undo, redo): the field follows.
void wholeMapChanged() {
  changed();
  showName();
}

void newMap() {
  MAPDATA blank = MAP_blank();
  if (std::memcmp(&blank, &doc.map, sizeof blank) == 0) return;
  doc.undo.push_back(doc.map);
  doc.redo.clear();
  doc.map = blank;
  wholeMapChanged();
  say("A new map (Ctrl+Z brings the old one back)");
}

// The name typed into the field becomes the map's, as one change.
void takeName() {
  if (std::strncmp(namebuffer, doc.map.name, MAP_NAMESIZE) == 0) return;
  doc.undo.push_back(doc.map);
  doc.redo.clear();
  std::memset(doc.map.name, 0, sizeof doc.map.name);
  std::memcpy(doc.map.name, namebuffer, strnlen(namebuffer, MAP_NAMESIZE - 1));
  statusdirty = true;
}

void setPath(const std::string& p) {
  path = p;
  filename = std::filesystem::path(path).filename().string();
  std::snprintf(title, sizeof title, "Map Editor: %s", filename.c_str());
}

std::string folderOf(const std::string& p) {
  const std::string f = std::filesystem::path(p).parent_path().string();
  return f.empty() ? "." : f;
}

void open() {
  if (!mayLeave()) return;
  char name[256];
  std::snprintf(name, sizeof name, "%s", filename.c_str());
  if (!fileDialog("Open a map", folderOf(path).c_str(), ".map", name, sizeof name, "_Open", FONT)) return;
  const std::string chosen = (std::filesystem::path(folderOf(path)) / name).string();
  MAPDATA map;
  std::string error;
  if (!MAP_read(chosen.c_str(), map, error)) {
    const char* lines[] = {"The map cannot be opened:", error.c_str()};
    const char* ok[] = {"_OK"};
    messageBox("Not opened", lines, 2, ok, 1, 0, 0);
    return;
  }
  DOC_start(doc, map);
  setPath(chosen);
  toprow = 0;
  drawScreen();
  showName();
  say("Opened " + filename);
}

void saveAs() {
  char name[256];
  std::snprintf(name, sizeof name, "%s", filename.c_str());
  if (!fileDialog("Save the map as", folderOf(path).c_str(), ".map", name, sizeof name, "_Save", FONT)) return;
  std::string chosen = name;
  if (!chosen.ends_with(".map")) chosen += ".map";
  chosen = (std::filesystem::path(folderOf(path)) / chosen).string();
  std::error_code ec;
  if (chosen != path && std::filesystem::exists(chosen, ec)) {
    const std::string text = std::filesystem::path(chosen).filename().string() + " is there already. Replace it?";
    const char* lines[] = {text.c_str()};
    const char* choices[] = {"_Replace", "_Cancel"};
    if (messageBox("Replace the file?", lines, 1, choices, 2, 1, 1) != 0) return;
  }
  const std::string old = path;
  setPath(chosen);
  if (!save()) {
    setPath(old);
    return;
  }
  drawScreen();
}

// ---- Test: the game on the map as it stands, against a computer player.

pid_t testgame = -1;
std::string testfile;

// The game's runs take none of the editor's input script or picture settings.
std::vector<std::string> testEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v = *e;
    if (v.starts_with("FUSEBRAT_KEYS=") || v.starts_with("FUSEBRAT_SHOTS=") || v.starts_with("FUSEBRAT_SHOT_FRAMES="))
      continue;
    env.emplace_back(v);
  }
  return env;
}

// Stopped, the game ends at its next frame as if its window were closed;
// one that does not within three seconds is killed.
bool stopTestGame(int& status) {
  ::kill(testgame, SIGTERM);
  for (int waited = 0; waited < 300; ++waited) {
    if (::waitpid(testgame, &status, WNOHANG) == testgame) return true;
    ::usleep(10000);
  }
  ::kill(testgame, SIGKILL);
  while (::waitpid(testgame, &status, 0) < 0)
    if (errno != EINTR) return false;
  return true;
}

void endTest(bool stop) {
  if (testgame <= 0) return;
  int status = 0;
  if (stop ? !stopTestGame(status) : ::waitpid(testgame, &status, WNOHANG) != testgame) return;
  ::unlink(testfile.c_str());
  testgame = -1;
  if (stop) return;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) say("The test game ended");
  else if (WIFEXITED(status)) say("The test game ended with exit code " + std::to_string(WEXITSTATUS(status)));
  else say("The test game was ended by a signal");
}

void test() {
  if (testgame > 0) {
    say("The test game is still running");
    return;
  }
  if (!playable("tested")) return;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path game = fs::read_symlink("/proc/self/exe", ec).parent_path() / "fusebrat";
  if (ec || !fs::is_regular_file(game, ec)) {
    const std::string text = "The game fusebrat is not beside the editor (" + game.parent_path().string() + ").";
    const char* lines[] = {text.c_str()};
    const char* ok[] = {"_OK"};
    messageBox("No game", lines, 1, ok, 1, 0, 0);
    return;
  }
  // The map as it stands, in a file of its own for the game's run.
  fs::path folder = fs::temp_directory_path(ec);
  if (ec) folder = "/tmp";
  std::string file = (folder / "fusebrat-test-XXXXXX.map").string();
  const int fd = ::mkstemps(file.data(), 4);
  const std::string text = MAP_write(doc.map);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != ssize_t(text.size())) {
    if (fd >= 0) ::close(fd), ::unlink(file.c_str());
    say("Cannot write the map for the test game");
    return;
  }
  ::close(fd);
  const std::string gamepath = game.string();
  std::vector<std::string> args = {gamepath, "--map", file, "--players", "keys1,bot"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = testEnvironment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, gamepath.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
    ::unlink(file.c_str());
    say("The test game did not start");
    return;
  }
  testgame = pid;
  testfile = file;
  // However the editor ends (a closed window too), the file goes with it;
  // the game has read it at its start.
  static bool cleanup = false;
  if (!cleanup) cleanup = std::atexit([] {
                            if (testgame > 0) ::unlink(testfile.c_str());
                          }) == 0;
  say("Testing: the game plays in a window of its own");
}

// Quitting while the test game runs: wait for it (the editor is closing:
// it stands still until the game ends), end it, or stay.
bool leaveTestGame() {
  endTest(false);
  if (testgame <= 0) return true;
  const char* lines[] = {"The test game is still running."};
  const char* choices[] = {"_Wait for it", "_End it", "_Cancel"};
  // A game that ends while the question stands has been waited for.
  auto ended = [] {
    siginfo_t info{};
    return ::waitid(P_PID, id_t(testgame), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == testgame;
  };
  switch (messageBox("Test game", lines, 1, choices, 3, 0, 2, 0, ended)) {
    case 0: {
      int status = 0;
      while (::waitpid(testgame, &status, 0) < 0 && errno == EINTR) {
      }
      ::unlink(testfile.c_str());
      testgame = -1;
      return true;
    }
    case 1: return true;  // the shutdown ends it
    default: return false;
  }
}

// Returns true when the editor is to end. A dialog took the keyboard's
// focus: the name field is drawn again without its caret.
bool command(int16_t id) {
  bool end = false;
  switch (id) {
    case ID_NEW: newMap(); break;
    case ID_OPEN: open(); break;
    case ID_SAVE: save(); break;
    case ID_SAVEAS: saveAs(); break;
    case ID_TEST: test(); break;
    case ID_QUIT: end = mayLeave() && leaveTestGame(); break;
    default: return false;
  }
  if (!end) {
    focusGadget(nullptr);
    hidePointer();
    setCurrentWindow(&editwindow);
    drawGadget(&namefield);
    showPointer();
  }
  return end;
}

bool handleKeys() {
  while (pc::kbhit()) {
    const int c = pc::getch();
    const int scan = (c == 0 || c == 0xE0) ? pc::getch() : 0;
    // The gadgets first: typing into the name field, Tab, Alt and a hot key.
    if (handleGadgetKey(c, scan, shiftHeld())) {
      takeName();
      continue;
    }
    switch (scan) {
      case 0x48: scrollTo(toprow - 1); continue;  // Up
      case 0x50: scrollTo(toprow + 1); continue;  // Down
      case 0x49: scrollTo(toprow - VISIBLEROWS); continue;  // Page Up
      case 0x51: scrollTo(toprow + VISIBLEROWS); continue;  // Page Down
      case 0x47: scrollTo(0); continue;  // Home
      case 0x4F: scrollTo(MAXTOPROW); continue;  // End
      default: break;
    }
    switch (c) {
      case 26:  // Ctrl+Z
        if (DOC_undo(doc)) wholeMapChanged();
        else say("Nothing to undo");
        break;
      case 25:  // Ctrl+Y
        if (DOC_redo(doc)) wholeMapChanged();
        else say("Nothing to redo");
        break;
      case 19: save(); break;  // Ctrl+S
      case 27: focusGadget(nullptr); break;  // Escape leaves the name field
      default: break;
    }
  }
  return false;
}

// The wheel's notches since the last look (the driver's wheel API).
int wheelNotches() {
  pc::REGS r;
  r.eax = 0x0003;
  pc::int386(0x33, r);
  return int8_t(uint8_t(r.ebx >> 8));
}

void editLoop() {
  pc::REGS r;
  r.eax = 0x0011;  // the wheel API: function 3 tells the wheel from now on
  pc::int386(0x33, r);
  for (bool done = false; !done;) {
    waitRetrace();
    handleEvents();
    endTest(false);
    if (const int notches = wheelNotches()) scrollTo(toprow + notches);
    done = handleKeys();
    if (!done && pc::closeRequested()) done = command(ID_QUIT);
    while (MESSAGE* m = getMessage()) {
      if (!done && m->type == MSGTYPE_GADGET && m->message == MSG_GADGETUP) done = command(m->id);
      releaseMessage();
    }
    redraw();
  }
}

void startupFailure(const char* text) {
  pc::printf("%s", text);
  pc::flush();
  freeFonts();
  pc::exit(1);
}

// A new map takes its name from the file's ("arena.map": "arena") when that
// makes a valid name.
void nameAfterFile(MAPDATA& map) {
  const std::string stem = std::filesystem::path(path).stem().string();
  if (stem.empty() || stem.size() >= size_t(MAP_NAMESIZE) || !MAP_validUtf8(stem.data(), stem.size()) ||
      MAP_findControl(stem.data(), stem.size()) >= 0 || stem.front() == ' ' || stem.back() == ' ')
    return;
  std::memset(map.name, 0, sizeof map.name);
  std::memcpy(map.name, stem.data(), stem.size());
}

}  // namespace

void mapEditorMain(const char* file) {
  setPath(file);
  if (!pc::boot("Map Editor V0.0", WINDOWSCALE)) pc::exit(1);
  // Closing the window, or Ctrl+C, is Quit: changes not saved are asked about.
  pc::endOnSignals();
  pc::holdClose();
  pc::printf("\nMap Editor V0.0: %s\n\n", file);
  pc::flush();

  // The map first, so that a refused file ends the editor in text mode.
  struct stat st{};
  MAPDATA map;
  if (::stat(file, &st) != 0 && errno == ENOENT) {
    map = MAP_blank();
    nameAfterFile(map);
    DOC_start(doc, map);
    std::memset(&doc.saved, 0, sizeof doc.saved);  // nothing on disk yet: the map counts as changed
    message = "A new map: saving writes " + filename;
  } else {
    std::string error;
    if (!MAP_read(file, map, error)) {
      pc::printf("%s\n", error.c_str());
      pc::flush();
      pc::exit(1);
    }
    DOC_start(doc, map);
    message = "Left paints, right picks, Ctrl+Z undoes";
  }

  pc::REGS regs;
  regs.eax = 0x0000;
  pc::int386(0x33, regs);
  std::FILE* pcx = pc::openData("dizadoze.pcx", "rb");
  if (!pcx) startupFailure("Error opening PCX-file!\n");
  uint8_t header[PCX_HEADERSIZE];
  uint8_t palette[PCX_PALETTESIZE];
  if (!pcxReadHeader(pcx, header)) startupFailure("Error reading PCX-header!\n");
  if (pcxReadPalette(pcx, palette) != 0) startupFailure("Error reading palette!\n");
  std::fclose(pcx);
  for (const char* name : {"font1.fnt", "font2.fnt", "font3.fnt"})
    if (!loadFont(name)) startupFailure("Unable to load font.\n");
  std::string error;
  if (!ICONS_load(icons, palette, error)) startupFailure((error + "\n").c_str());
  if (const int16_t result = initScreen(EDITORMODE); result != 0) startupFailure(initScreenMessage(result));
  loadPalette(icons.palette);
  installTimer();

  setCustomGadgetHooks(drawHook, eraseHook, stepHook);
  namefield.buffer = namebuffer;
  namefield.buffersize = sizeof namebuffer;
  std::memcpy(namebuffer, doc.map.name, sizeof namebuffer);
  namefield.cursor = int16_t(std::strlen(namebuffer));
  openWindow(&editwindow);
  drawScreen();
  showPointer();

  editLoop();

  endTest(true);
  while (pc::kbhit()) pc::getch();
  closeWindow(&editwindow);
  removeTimer();
  shutMouse();
  vbeSetMode(3, false, true);
  freeFonts();
  resetMessages();
  pc::printf("\n%s windowing toolkit\n", TRELLIS_VERSION);
  pc::flush();
  pc::exit(0);
}
