// omb's streaming paths: lines read and written in blocks, numbers parsed
// and formatted, and points converted a batch at a time, checked against
// getline, printf and the conversion of one point at a time.
#include <crscommands.h>
#include <mgrscommand.h>

#include <oecore/oecore.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../core/tempdir.h"
#include "../crs/gridfiles.h"
#include "../runtimescope.h"

namespace {

// An open file descriptor, closed at the end of the scope.
class Descriptor {
public:
    // The descriptor is owned from here on; a negative one, from a failed open, is never closed.
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Binary mode keeps carriage returns, so the text compares byte for byte.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines getline finds, without a carriage return before the newline.
std::vector<std::string> getlineLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Only one carriage return is dropped, matching a CRLF ending.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Drains InputLines, checking after each line that number() counts the lines read so far, starting
// at 1.
std::vector<std::string> inputLines(int fd, std::size_t blockSize) {
    InputLines input(fd, blockSize);
    std::vector<std::string> lines;
    for (std::string_view line; input.next(line);) {
        lines.emplace_back(line);
        EXPECT_EQ(input.number(), lines.size());
    }
    return lines;
}

TEST(InputLines, FindTheLinesGetlineFindsWhereverBlocksEnd) {
    const TempDir dir;
    // 3 << 20 is 3 MiB, longer than any block size here, so one line spans many reads.
    const std::string longLine(3 << 20, '7');
    for (const std::string& text :
         {std::string("15 50\n\n16 51\r\n# note\r\n\r\n17 52"), std::string("a\nb\n"), std::string("\n\n"),
          std::string("x"), std::string(), "1 2\n" + longLine + "\n3 4\n" + longLine}) {
        // The texts mix LF and CRLF endings with blank lines, a comment and no final newline, or
        // end in a newline, hold only newlines, one character, nothing at all, or megabyte lines.
        const std::string path = dir.write("lines.txt", text);
        // A block size of 1 makes every line cross a block end.
        for (std::size_t blockSize :
             {std::size_t(1), std::size_t(7), std::size_t(4096), InputLines::defaultBlockSize}) {
            if (blockSize < 4096 && text.size() > 4096) continue;  // a syscall a byte through megabytes
            SCOPED_TRACE("block size " + std::to_string(blockSize) + ", " + std::to_string(text.size()) + " bytes");
            const Descriptor fd(::open(path.c_str(), O_RDONLY));
            EXPECT_EQ(inputLines(fd.get(), blockSize), getlineLines(text));
        }
    }
}

TEST(InputLines, ReadAPipeAsItsWriterFillsIt) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += std::to_string(i) + " " + std::to_string(i * 0.25) + "\n";
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const Descriptor readEnd(ends[0]);
    // Pieces of odd sizes with pauses, so that reads return parts of lines.
    std::thread writer([&, fd = ends[1]] {
        // Piece sizes follow piece * 7 % 1013 + 1 and stay from 1 to 1013: 1, 8, 57, 400, 775 and
        // so on.
        for (std::size_t at = 0, piece = 1; at < text.size(); at += piece, piece = piece * 7 % 1013 + 1) {
            const std::size_t size = std::min(piece, text.size() - at);
            EXPECT_EQ(::write(fd, text.data() + at, size), ssize_t(size));
            // Pieces whose size is a multiple of 5, such as 400 and 775, are followed by a pause.
            if (piece % 5 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        ::close(fd);
    });
    // Reading runs here while the writer fills the pipe; the writer closing its end gives the end
    // of file that stops inputLines.
    const std::vector<std::string> lines = inputLines(readEnd.get(), 4096);
    writer.join();
    EXPECT_EQ(lines, getlineLines(text));
}

TEST(OutputBlocks, WriteEverythingAndReportAFullDevice) {
    const TempDir dir;
    const std::string path = (dir / "out.txt").string();
    std::string expected;
    {
        const Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
        // A block size of 100 against about 9 KB of lines sends the output out in many blocks.
        OutputBlocks out(fd.get(), 100);
        for (int i = 0; i < 1000; ++i) {
            const std::string line = "line " + std::to_string(i) + "\n";
            out.text() += line;
            expected += line;
            out.lineDone();
        }
        // flush writes what is left, and the closing brace closes the file before it is read back.
        out.flush();
    }
    EXPECT_EQ(readFile(path), expected);

    // Every write to /dev/full fails with no space left on the device, and the failure surfaces at
    // flush.
    const Descriptor full(::open("/dev/full", O_WRONLY));
    ASSERT_GE(full.get(), 0);
    OutputBlocks out(full.get());
    out.text() = "1 2 3\n";
    try {
        out.flush();
        FAIL() << "a write to a full device passed";
    } catch (const OmbXIOException& e) {
        EXPECT_NE(e.asString().view().find("Cannot write the output: No space left on device"), std::string::npos)
            << e.asString();
    }
}

TEST(NumberText, FormatsAsPrintfDoes) {
    for (const char* text : {"%.4f", "%12.3f", "%.10g", "%g", "%.3e", "%f", "%5.0f", "%.0e"}) {
        NumberFormat format;
        ASSERT_TRUE(NumberFormat::parse(text, format)) << text;
        // Halfway values such as 2.5 and -0.5 under zero decimals check that rounding matches
        // printf's.
        for (double value : {0.0, -0.5, 2.5, 1234.56789, -1e-7, 123456789.123, 5e14, -999999999999999.0}) {
            char expected[128];
            std::snprintf(expected, sizeof expected, text, value);
            std::string written;
            appendNumber(written, value, format);
            EXPECT_EQ(written, expected) << text << " of " << value;
        }
    }
    // Fixed decimals of huge values would run to hundreds of digits.
    std::string written;
    appendNumber(written, -1e300, NumberFormat::decimals(9));
    appendNumber(written, std::nan(""), NumberFormat::decimals(4));
    // Both appends go to one string; NaN is written in printf's lower-case form.
    EXPECT_EQ(written, "-1e+300nan");

    NumberFormat format;
    // Refused: an integer conversion, no conversion letter, no %, trailing text, a width or
    // precision of 100, the left-justify flag, a lone %, a precision point without digits, and
    // empty text.
    for (const char* refused : {"%d", "%.4", "4f", "%.4fx", "%100f", "%.100f", "%-5f", "%", "%.f", ""})
        EXPECT_FALSE(NumberFormat::parse(refused, format)) << refused;
}

TEST(NumberText, ReadsCoordinatesAndWhatFollows) {
    // Each case gives a line, its coordinate order, whether it reads, the point as longitude,
    // latitude and height, and the text left after the coordinates.
    struct Case {
        const char* line;
        bool latitudeFirst;
        bool read;
        OmbPoint point;
        const char* rest;
    };
    for (const Case& c : {
             // A third word counts as height only when the whole word is a number, so 100abc stays
             // in the rest; latitude-first input is swapped into longitude then latitude; nan,
             // inf, overflow, hex, a double sign or a glued letter make the line unreadable.
             Case{"15 50", false, true, {15, 50, 0}, ""},
             Case{"\t+15.5  -50e0 \t", false, true, {15.5, -50, 0}, ""},
             Case{"15 50 100 name road", false, true, {15, 50, 100}, "name road"},
             Case{"15 50 road 7", false, true, {15, 50, 0}, "road 7"},
             Case{"15 50 100abc", false, true, {15, 50, 0}, "100abc"},
             Case{"50 15 3", true, true, {15, 50, 3}, ""},
             Case{"15,50", false, false, {}, ""},
             Case{"15 50x", false, false, {}, ""},
             Case{"15", false, false, {}, ""},
             Case{"nan 50", false, false, {}, ""},
             Case{"inf 50", false, false, {}, ""},
             Case{"1e400 50", false, false, {}, ""},
             Case{"+-15 50", false, false, {}, ""},
             Case{"0x10 50", false, false, {}, ""},
         }) {
        OmbPoint p;
        std::string_view rest;
        ASSERT_EQ(readCoordinates(c.line, c.latitudeFirst, p, rest), c.read) << c.line;
        if (!c.read) continue;
        EXPECT_EQ(p, c.point) << c.line;
        EXPECT_EQ(rest, c.rest) << c.line;
    }
}

// Points and other lines in a file, read a batch at a time and converted
// through the array forms.
class Streams : public RuntimeScope {
protected:
    // The output and the messages of a stream from a file holding text.
    template <class Run>
    std::pair<std::string, std::string> stream(const std::string& text, std::size_t blockSize, Run run) const {
        // Every call rewrites the same two files in the fixture's temporary directory.
        const std::string in = dir.write("in.txt", text), out = (dir / "out.txt").string();
        std::ostringstream messages;
        {
            const Descriptor inFd(::open(in.c_str(), O_RDONLY));
            const Descriptor outFd(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
            InputLines input(inFd.get(), blockSize);
            OutputBlocks output(outFd.get(), blockSize);
            ResultLines results(output, messages, columns);
            // A run returns 0 when no line fails and 1 otherwise, like an exit code.
            EXPECT_EQ(run(input, results), expectedFailures.empty() ? 0 : 1);
            output.flush();
        }
        return {readFile(out), messages.str()};
    }

    // What converting each line alone gives, and the numbers of the lines
    // that fail.
    std::string pointByPoint(const std::string& text, const OmbRef<OmbCrs>& from, const OmbRef<OmbCrs>& to,
                             int decimals) {
        // The reference uses getline and strtod, one line at a time, independent of InputLines.
        std::string expected;
        expectedFailures.clear();
        std::size_t number = 0;
        for (const std::string& line : getlineLines(text)) {
            ++number;
            std::istringstream fields(line);
            std::string word, rest;
            std::vector<double> numbers;
            // Up to three leading words are read as numbers; a word strtod doesn't consume whole,
            // or one holding x, X, n or N, stops the loop, keeping out hex, nan and inf, which
            // strtod would accept.
            while (numbers.size() < 3 && fields >> word) {
                char* end = nullptr;
                const double value = std::strtod(word.c_str(), &end);
                if (*end || word.find_first_of("xXnN") != std::string::npos) break;
                numbers.push_back(value);
                // word is cleared once used, so after the loop it holds only the word that stopped
                // the numbers, which then heads the rest; for "15 50 road 7" the rest becomes
                // "road 7".
                word.clear();
            }
            std::getline(fields, rest);
            rest = word + rest;
            rest.erase(0, rest.find_first_not_of(" \t"));
            rest.erase(rest.find_last_not_of(" \t") + 1);
            // Blank and comment lines are copied unchanged, whatever columns says.
            if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#') {
                expected += line + "\n";
                continue;
            }
            const std::string columnsText = columns && !rest.empty() ? " " + rest : "";
            // With fewer than two numbers the line becomes * * * without any columns and is marked
            // failed.
            if (numbers.size() < 2) {
                expected += "* * *\n";
                expectedFailures.insert(number);
                continue;
            }
            OmbPoint p(numbers[0], numbers[1], numbers.size() > 2 ? numbers[2] : 0);
            try {
                from->projectToAPI(to, p);
            } catch (const OmbException&) {
                expected += "* * *" + columnsText + "\n";
                expectedFailures.insert(number);
                continue;
            }
            // pointLine ends with a newline, dropped so the columns can follow.
            std::string result = pointLine(p, decimals);
            result.pop_back();
            expected += result + columnsText + "\n";
        }
        return expected;
    }

    // The line numbers the messages name.
    static std::set<std::size_t> failedLines(const std::string& messages) {
        std::set<std::size_t> numbers;
        std::istringstream in(messages);
        for (std::string line; std::getline(in, line);) {
            std::size_t number = 0;
            if (std::sscanf(line.c_str(), "omb: line %zu: ", &number) == 1) numbers.insert(number);
        }
        return numbers;
    }

    void expectSameAsPointByPoint(const std::string& text, const char* from, const char* to, int decimals) {
        SCOPED_TRACE(std::string(from) + " to " + to);
        const OmbRef<OmbCrs> source = findCrs(from, false), target = findCrs(to, false);
        const std::string expected = pointByPoint(text, source, target, decimals);
        StreamOptions options;
        options.xy = NumberFormat::decimals(decimals);
        options.columns = columns;
        // A 61-byte block splits lines and batches at odd places; the default size is checked as
        // well.
        for (std::size_t blockSize : {std::size_t(61), InputLines::defaultBlockSize}) {
            const auto [output, messages] = stream(text, blockSize, [&](InputLines& input, ResultLines& results) {
                return streamTransform(source, target, options, input, results);
            });
            EXPECT_EQ(output, expected);
            EXPECT_EQ(failedLines(messages), expectedFailures);
        }
    }

    TempDir dir;
    // columns is read by pointByPoint, by the ResultLines in stream and, through StreamOptions, by
    // the streamed run, so all three must agree.
    bool columns = false;
    // Filled by pointByPoint or set by a test, it sets the return value stream expects and the
    // line numbers the messages must name.
    std::set<std::size_t> expectedFailures;
};

// Random points over the world and beyond the poles, with blank lines,
// comments, lines that are no points, extra columns, very long lines and
// a final line without newline.
std::string mixedLines(std::size_t count) {
    std::mt19937_64 random(7);
    // Latitudes up to 95 put some points beyond the poles, where conversion must fail.
    std::uniform_real_distribution<double> lon(-180, 180), lat(-95, 95), unit(0, 1);
    std::string text = "0 90\n";  // Mercator has no image for the poles
    char line[160];
    for (std::size_t i = 0; i < count; ++i) {
        // kind picks 2% blank lines, 2% comments, 2% lines that are no points, 24% points with
        // height and an id column, and 70% plain pairs.
        const double kind = unit(random);
        if (kind < 0.02)
            text += i % 2 ? "\n" : "  \t\r\n";
        else if (kind < 0.04)
            text += "# a comment 1 2\n";
        else if (kind < 0.06)
            text += i % 2 ? "not a point\n" : "15,50\n";
        else if (kind < 0.3) {
            std::snprintf(line, sizeof line, "%.9f\t%.9f %.3f id=%zu\n", lon(random), lat(random), 100 * unit(random),
                          i);
            text += line;
        } else {
            std::snprintf(line, sizeof line, "%.9f %.9f\n", lon(random), lat(random));
            text += line;
        }
    }
    // Very long lines: a point with a long column, a number too large for
    // a double, a point spread over a megabyte.
    const std::size_t megabyte = std::size_t(1) << 20;
    // The megabyte of 9s is a single number, so that line fails; "13" and "51" separated by a
    // megabyte of spaces still read as a point, and the last line has no newline.
    text += "12 50 " + std::string(megabyte, 'c') + "\n" + std::string(megabyte, '9') + "\n";
    text += "13" + std::string(megabyte, ' ') + "51\n";
    text += "15 50";
    return text;
}

TEST_F(Streams, GiveWhatConvertingEachPointAloneGives) {
    const std::string text = mixedLines(20000);
    // The targets are UTM zone 33 N, Web Mercator, which has no image for the poles, and the
    // British National Grid with columns kept.
    expectSameAsPointByPoint(text, "epsg:4326", "epsg:32633", 4);
    expectSameAsPointByPoint(text, "epsg:4326", "epsg:3857", 4);
    columns = true;
    expectSameAsPointByPoint(text, "epsg:4326", "epsg:27700", 4);
    // A single line converted back with 9 decimals, its height 0 and its column kept.
    expectSameAsPointByPoint("651409.903 313177.270 0 worked example\n", "epsg:27700", "epsg:4326", 9);
}

TEST_F(Streams, ReadLatitudeFirstWhenAsked) {
    StreamOptions options;
    options.latitudeFirst = true;
    const OmbRef<OmbCrs> from = findCrs("epsg:4326", false), to = findCrs("epsg:32633", false);
    const auto [output, messages] = stream("50 15\n50 16 7\n", 4096, [&](InputLines& input, ResultLines& results) {
        return streamTransform(from, to, options, input, results);
    });
    // The expected text puts longitude first, so the swapped input must give the same output.
    EXPECT_EQ(output, pointByPoint("15 50\n16 50 7\n", from, to, 4));
}

TEST_F(Streams, ConvertPointsAloneWhenTheirBatchFailsAsAWhole) {
    // A datum whose shift covers only 10 to 12 E, 50 to 52 N: the array
    // form stops at the first point outside.
    dir.write("a.ct2", ctable2([](int, int) { return std::pair(1.0, 2.0); }));
    OmbRef<OmbGridFileDatumShift> shift(new OmbGridFileDatumShift);
    shift->name(OmbString("Grid"));
    shift->path = OmbString(dir.path().string());
    shift->fileName = OmbString("*.ct2");
    OmbRef<OmbGeodeticDatum> datum(
        new OmbGeodeticDatum(OmbGeodeticDatum::wgs84()->ellipsoid(), OmbPrimeMeridian::greenwich(), shift));
    const OmbRef<OmbCrs> from(new OmbCrs(
        omb_dynamic_cast<OmbProjection>(OmbRuntime::getPredefinedObject(OmbString("Projections.LongLat"))), datum));
    const OmbRef<OmbCrs> to = findCrs("epsg:4326", false);

    const std::string text = "11 51\n20 51\n11.5 50.5 3\n";
    const std::string expected = pointByPoint(text, from, to, 9);
    ASSERT_EQ(expectedFailures, std::set<std::size_t>{2});
    StreamOptions options;
    options.xy = NumberFormat::decimals(9);
    const auto [output, messages] = stream(text, 4096, [&](InputLines& input, ResultLines& results) {
        return streamTransform(from, to, options, input, results);
    });
    EXPECT_EQ(output, expected);
    EXPECT_EQ(messages.rfind("omb: line 2: ", 0), 0u) << messages;
}

TEST_F(Streams, FormatAndParseGridReferencesLineByLine) {
    GridOptions grid;
    grid.datum = OmbGeodeticDatum::wgs84();
    StreamOptions options;
    options.xy = NumberFormat::decimals(9);
    options.columns = columns = true;
    const std::string points = "10.75 59.91 Oslo\n\n1000 0\n# far\n59.91\n15 50";
    expectedFailures = {3, 5};
    const auto [references, messages] = stream(points, 61, [&](InputLines& input, ResultLines& results) {
        return streamGridReferences(grid, false, options, input, results);
    });
    // Failed lines give a single *, blank and comment lines are copied, and the last line gains a
    // newline.
    EXPECT_EQ(references, "32VNM9786842681 Oslo\n\n*\n# far\n*\n33UWR0000038630\n");
    EXPECT_EQ(messages,
              "omb: line 3: longitude 1000, latitude 0: longitudes go from -999.5 to 999.5, latitudes from -90 to 90\n"
              "omb: line 5: '59.91' is not LON LAT\n");

    options.columns = columns = false;
    expectedFailures = {3};
    const auto [centres, parseMessages] =
        stream("32VNM9786842681\n 32V NM 97 42 \r\n33VUE123\n33V", 61, [&](InputLines& input, ResultLines& results) {
            return streamGridReferences(grid, true, options, input, results);
        });
    // centre formats a reference parsed alone, with height at 0 decimals, so the streamed centres
    // must match parsing each reference by itself.
    const auto centre = [&](const char* reference) {
        std::string line;
        appendPoint(line, OmbCrs::parseMgrs(grid.datum, grid.scheme, OmbString(reference)), options.xy,
                    NumberFormat::decimals(0));
        return line + "\n";
    };
    EXPECT_EQ(centres, centre("32VNM9786842681") + centre("32VNM9742") + "* * *\n" + "15.000000000 60.000000000 -2\n");
    EXPECT_NE(parseMessages.find("omb: line 3: Crs.ParseMgrs()"), std::string::npos) << parseMessages;
}

}  // namespace
