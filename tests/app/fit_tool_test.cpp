// ksvmon-fit: calibration points from CSV text give the coefficients in the text form with their
// residuals; every failure has its exit status and a message.

#include "app/fit_tool.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/temp_dir.h"

namespace {

struct Outcome {
  int status;
  std::string out, err;
};

// Runs the tool in the test process. The input text takes the place of standard input, which the
// tool reads when the file argument is "-".
Outcome run_on(const std::vector<std::string>& args, const std::string& input = {}) {
  std::istringstream in(input);
  std::ostringstream out, err;
  const int status = Fit_tool::run(args, in, out, err);
  return {status, out.str(), err.str()};
}

// The IEC 60751 Pt100 at nine temperatures, resistances exact to 1 micro-ohm.
const std::string standard_points =
    "t,R\r\n"
    "# bath plateaus\r\n"
    "-200,18.520080\r\n-100,60.255840\r\n-50,80.306282\r\n0,100.000000\r\n"
    "100,138.505500 # trailing comment\r\n200,175.856000\r\n\r\n400,247.092000\r\n"
    "600,313.708000\r\n850,390.481125\r\n";

// The resistances follow from the expected coefficients: at 100 degrees, 100 * (1 + 0.39083 -
// 0.005775) = 138.5055. The header, comments, a blank row and "\r\n" in the input must not disturb
// the fit.
TEST(Fit_tool, PrintsTheCoefficientsInTheTextFormAndTheResiduals) {
  const Outcome o = run_on({"-"}, standard_points);
  ASSERT_EQ(o.status, Fit_tool::ok) << o.err;
  EXPECT_EQ(o.err, "");
  std::istringstream lines(o.out);
  std::string line;
  const char* want[4] = {
      "Ro=1.000000E+02  u=", "A=3.908300E-03  u=", "B=-5.775000E-07  u=", "C=-4.183000E-12  u="};
  // Compares just the start of each of the first four rows, in order; the digits of the
  // uncertainties are left open.
  for (const char* w : want) {
    std::getline(lines, line);
    EXPECT_EQ(line.substr(0, std::string(w).size()), w);
  }
  EXPECT_NE(o.out.find("\n# t_C,R_ohm,residual_mK\n-200,18.52008,"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\n850,390.481125,"), std::string::npos);
  // Exact points must leave an RMS below 0.01 mK.
  EXPECT_NE(o.out.find("\nRMS 0.00"), std::string::npos);
}

// Three points for the three unknowns Ro, A and B fit exactly. No point is left over to estimate
// the scatter, so the uncertainty is unknown.
TEST(Fit_tool, PointsAboveZeroOnlySayCIsNotFitted) {
  const Outcome o = run_on({"-"}, "0,100\n100,138.5055\n200,175.856\n");
  ASSERT_EQ(o.status, Fit_tool::ok) << o.err;
  EXPECT_NE(o.out.find("C=0.000000E+00  (not fitted: no point below 0 C)\n"), std::string::npos);
  EXPECT_NE(o.out.find("A=3.908300E-03  u unknown"), std::string::npos) << o.out;
}

// Four points for three unknowns leave one to spare, so here the uncertainties can be given.
TEST(Fit_tool, JsonHasTheNumbersAtTheTop) {
  Temp_dir dir;
  std::ofstream(dir / "p.csv") << "0,100\n50,119.397125\n100,138.5055\n200,175.856\n";
  const Outcome o = run_on({"--json", (dir / "p.csv").string()});
  ASSERT_EQ(o.status, Fit_tool::ok) << o.err;
  EXPECT_EQ(o.out.substr(0, 6), "{\"Ro\":");
  // C is still present as 0, and C_fitted tells that this zero is no fitted result.
  EXPECT_NE(o.out.find(",\"C\":0,\"C_fitted\":false,\"u\":{\"Ro\":"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("\"points\":[{\"t\":0,\"R\":100,\"residual_mK\":"), std::string::npos);
  EXPECT_NE(o.out.find(",\"rms_mK\":"), std::string::npos);
  EXPECT_EQ(o.out.back(), '\n');
}

struct Failing {
  const char* name;
  std::vector<std::string> args;
  const char* input;
  int status;
  const char* message;  // a part of what goes to standard error
};

class Fit_tool_failure : public ::testing::TestWithParam<Failing> {};

// A failure must leave standard output empty, so a caller reading it never takes part of a result
// for a whole one.
TEST_P(Fit_tool_failure, HasItsStatusAndMessage) {
  const Failing& f = GetParam();
  const Outcome o = run_on(f.args, f.input);
  EXPECT_EQ(o.status, f.status);
  EXPECT_EQ(o.out, "");
  EXPECT_NE(o.err.find(f.message), std::string::npos) << o.err;
}

// Status 2 stands for wrong arguments, 3 for input that cannot be read, 4 for points that cannot
// be fitted. "10,103,9" is refused because a decimal comma makes three fields, and its row number
// 3 counts the header. Degenerate has four points, enough by number, but at two temperatures only,
// which cannot settle three unknowns.
INSTANTIATE_TEST_SUITE_P(
    Statuses, Fit_tool_failure,
    ::testing::Values(
        Failing{"UnknownOption", {"--fast", "-"}, "", 2, "unknown option --fast"},
        Failing{"NoFile", {}, "", 2, "one input file is needed"},
        Failing{"TwoFiles", {"a.csv", "b.csv"}, "", 2, "one input file is needed"},
        Failing{"MissingFile", {"/nonexistent/points.csv"}, "", 3, "cannot be opened"},
        Failing{"CommaDecimal",
                {"-"},
                "t,R\n0,100\n10,103,9\n",
                3,
                "standard input:3: not a row of two numbers t,R: 10,103,9"},
        Failing{"TextRow", {"-"}, "0,100\nbath,1\n", 3, "standard input:2: not a row"},
        Failing{"TwoPoints",
                {"-"},
                "0,100\n100,138.5\n",
                4,
                "Для подбора нужно не менее 3 точек (задано 2)"},
        Failing{"HeaderOnly", {"--json", "-"}, "t,R\n", 4, "(задано 0)"},
        Failing{"Degenerate",
                {"-"},
                "0,100\n0,100.001\n100,138.5\n100,138.501\n",
                4,
                "Точки почти вырождены"}),
    [](const ::testing::TestParamInfo<Failing>& i) { return std::string(i.param.name); });

// The same subrange is named once by its section and once by its limits. W is the ratio to the
// resistance at 0.01 degrees, so it is 1 there and that point says nothing about the deviation.
// The other three just determine a, b and c, which is why their uncertainties are null.
TEST(Fit_tool, Its90DeviationCoefficientsByName) {
  const std::string points = "0.01,1\n231.928,1.89255\n419.527,2.568437\n660.323,3.375188\n";
  const Outcome text = run_on({"--its90", "3.3.2.1", "-"}, points);
  ASSERT_EQ(text.status, Fit_tool::ok) << text.err;
  EXPECT_EQ(text.out.rfind("# ITS-90 0..660.323 C (3.3.2.1)\na=-", 0), 0u) << text.out;
  EXPECT_NE(text.out.find("\n# t_C,W,residual_mK\n0.01,1,"), std::string::npos) << text.out;
  const Outcome json = run_on({"--json", "--its90", "0..660.323", "-"}, points);
  ASSERT_EQ(json.status, Fit_tool::ok) << json.err;
  EXPECT_EQ(json.out.rfind("{\"subrange\":\"0..660.323\",\"a\":-", 0), 0u) << json.out;
  EXPECT_NE(
      json.out.find(",\"u\":{\"a\":null,\"b\":null,\"c\":null},\"points\":[{\"t\":0.01,\"W\":1,"),
      std::string::npos)
      << json.out;
}

TEST(Fit_tool, HelpListsTheExitStatuses) {
  const Outcome o = run_on({"--help"});
  EXPECT_EQ(o.status, 0);
  EXPECT_NE(o.out.find("Exit status: 0 done, 2 wrong arguments"), std::string::npos);
}

// As the other tools of the package: the version on standard output, no input file needed.
TEST(Fit_tool, VersionGoesToStandardOutput) {
  const Outcome o = run_on({"--version"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, std::string("ksvmon-fit ") + KSV_VERSION + "\n");
}

}  // namespace
