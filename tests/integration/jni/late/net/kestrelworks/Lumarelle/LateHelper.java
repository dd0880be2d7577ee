// A helper class that is not on the class path when the JVM starts: the test
// defines it later, as an app's class loader would make it reachable late.
package net.kestrelworks.Lumarelle;

public class LateHelper {
  public static void RecieveCppMessage(String message) {
    AndroidNDKHelper.RecieveCppMessage("late:" + message);
  }
}
