// Late-bound calls through the dispatch driver against the test automation object.
#include "platform/com/dispatch.h"
#include "com_fixture.h"
#include "test_server.h"

class DispatchTest : public ComTest {
 protected:
  // The base set-up comes first: CreateDispatch needs the initialised thread and the registered
  // test server.
  void SetUp() override {
    ComTest::SetUp();
    ASSERT_TRUE(driver.CreateDispatch(CLSID_TestAutomation));
  }
  COleDispatchDriver driver;
};

TEST_F(DispatchTest, CallsByDispatchIdWithTypedArgumentsAndResults) {
  LONG sum = 0;
  // 10 + 20 plus the 5 characters of the text make 35.
  driver.InvokeHelper(kDispAdd, DISPATCH_METHOD, VT_I4, &sum, VTS_I4 VTS_I4 VTS_BSTR, 10, 20,
                      "Orvex");
  EXPECT_EQ(sum, 35);
  // The two characters take 2 UTF-16 units but 6 UTF-8 bytes, so a result of 2 shows which form
  // was counted.
  driver.InvokeHelper(kDispAdd, DISPATCH_METHOD, VT_I4, &sum, VTS_I4 VTS_I4 VTS_BSTR, 0, 0,
                      CString("日本"));
  EXPECT_EQ(sum, 2) << "text travels as UTF-16";

  LONG cookie = 0, rc = -1;
  // VTS_PI4 passes a pointer, through which the object writes into the caller's variable.
  driver.InvokeHelper(kDispFill, DISPATCH_METHOD, VT_I4, &rc, VTS_PI4, &cookie);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(cookie, 1234);

  float scaled = 0;
  driver.InvokeHelper(kDispScale, DISPATCH_METHOD, VT_R4, &scaled, VTS_R4 VTS_BOOL, 1.5f, TRUE);
  EXPECT_FLOAT_EQ(scaled, -3.0f);

  driver.SetProperty(kDispLevel, VT_I2, SHORT(12));
  SHORT level = 0;
  driver.GetProperty(kDispLevel, VT_I2, &level);
  EXPECT_EQ(level, 12);

  CString name;
  driver.InvokeHelper(kDispName, DISPATCH_METHOD, VT_BSTR, &name, VTS_NONE);
  EXPECT_EQ(name, "automation");
  LONG not_a_number = 0;
  // The result "automation" cannot be converted to the VT_I4 asked for, which surfaces as an
  // exception.
  EXPECT_THROW(driver.InvokeHelper(kDispName, DISPATCH_METHOD, VT_I4, &not_a_number, VTS_NONE),
               COleException);

  DISPID id = 0;
  // The parameter type is an array of non-const strings, hence the cast on the literal.
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"scale")};
  EXPECT_EQ(driver.m_lpDispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, kDispScale);
}

TEST_F(DispatchTest, FailuresRaiseTheClassLibrarysExceptions) {
  LONG r = 0;
  try {
    driver.InvokeHelper(kDispFail, DISPATCH_METHOD, VT_I4, &r, VTS_NONE);
    FAIL() << "no exception";
  } catch (const COleDispatchException& e) {
    EXPECT_EQ(e.m_wCode, 7);
    EXPECT_EQ(e.m_strDescription, "refused");
  }
  try {
    driver.InvokeHelper(99, DISPATCH_METHOD, VT_I4, &r, VTS_NONE);
    FAIL();
  } catch (const COleException& e) {
    EXPECT_EQ(e.m_sc, DISP_E_MEMBERNOTFOUND);
  }
  try {  // the object counts the arguments
    // Type string and argument agree here, so the call gets as far as the object.
    driver.InvokeHelper(kDispAdd, DISPATCH_METHOD, VT_I4, &r, VTS_I4, 1);
    FAIL();
  } catch (const COleException& e) {
    EXPECT_EQ(e.m_sc, DISP_E_BADPARAMCOUNT);
  }
  try {  // the type string does not match the arguments given
    driver.InvokeHelper(kDispAdd, DISPATCH_METHOD, VT_I4, &r, VTS_I4 VTS_I4, 1);
    FAIL();
  } catch (const COleException& e) {
    EXPECT_EQ(e.m_sc, DISP_E_BADPARAMCOUNT);
  }
  try {  // a text where a pointer belongs
    driver.InvokeHelper(kDispFill, DISPATCH_METHOD, VT_I4, &r, VTS_PI4, "x");
    FAIL();
  } catch (const COleException& e) {
    EXPECT_EQ(e.m_sc, DISP_E_TYPEMISMATCH);
  }
}

TEST_F(DispatchTest, DriverWithoutObjectDoesNothing) {
  COleDispatchDriver empty;
  // A recognisable starting value, which shows that the skipped call leaves the result variable
  // alone.
  LONG r = 55;
  EXPECT_NO_THROW(
      empty.InvokeHelper(kDispAdd, DISPATCH_METHOD, VT_I4, &r, VTS_I4 VTS_I4 VTS_BSTR, 1, 2, "x"));
  EXPECT_EQ(r, 55);
  HRESULT hr = S_OK;
  // Creation reports failure by its return value and the optional hr instead of throwing; the
  // distinct codes tell an unregistered class from an unknown ProgID.
  EXPECT_FALSE(empty.CreateDispatch(CLSID_Unregistered, &hr));
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
  EXPECT_FALSE(empty.CreateDispatch("No.Such.Thing", &hr));
  EXPECT_EQ(hr, CO_E_CLASSSTRING);
  EXPECT_EQ(empty.m_lpDispatch, nullptr);
  // A class without IDispatch cannot be driven.
  EXPECT_FALSE(empty.CreateDispatch(CLSID_TestWidget, &hr));
  EXPECT_EQ(hr, E_NOINTERFACE);
  // A driver whose earlier creations failed can still be used, and naming the class by ProgID
  // works as well as by CLSID.
  EXPECT_TRUE(empty.CreateDispatch("ZentaroTest.Automation.1"));
  empty.ReleaseDispatch();
  EXPECT_EQ(empty.m_lpDispatch, nullptr);
}
