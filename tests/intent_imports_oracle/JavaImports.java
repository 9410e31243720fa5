// The oracle of the Java import comparison: javac's own parser (JavacTask.parse, com.sun.source.tree). For every
// file named on stdin (one path a line) prints one line per import of its compilation unit:
//   path TAB line TAB static(0|1) TAB name
// with the line of the "import" keyword and the name as javac's tree gives it, a wildcard's ".*" removed. A file
// javac cannot parse prints "path TAB error". Files are parsed in batches so the trees of a large tree fit.
import com.sun.source.tree.CompilationUnitTree;
import com.sun.source.tree.ImportTree;
import com.sun.source.util.JavacTask;
import com.sun.source.util.SourcePositions;
import com.sun.source.util.Trees;
import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.io.PrintWriter;
import java.nio.charset.StandardCharsets;
import java.util.ArrayList;
import java.util.List;
import javax.tools.DiagnosticCollector;
import javax.tools.JavaCompiler;
import javax.tools.JavaFileObject;
import javax.tools.StandardJavaFileManager;
import javax.tools.ToolProvider;

public class JavaImports {
  public static void main(String[] args) throws Exception {
    List<String> files = new ArrayList<>();
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    for (String l; (l = in.readLine()) != null; ) if (!l.isEmpty()) files.add(l);
    JavaCompiler javac = ToolProvider.getSystemJavaCompiler();
    PrintWriter out = new PrintWriter(System.out, false, StandardCharsets.UTF_8);
    for (int i = 0; i < files.size(); i += 200) {
      List<String> batch = files.subList(i, Math.min(files.size(), i + 200));
      DiagnosticCollector<JavaFileObject> diags = new DiagnosticCollector<>();
      StandardJavaFileManager fm = javac.getStandardFileManager(diags, null, StandardCharsets.UTF_8);
      JavacTask task =
          (JavacTask) javac.getTask(null, fm, diags, List.of("-proc:none"), null, fm.getJavaFileObjectsFromStrings(batch));
      SourcePositions pos = Trees.instance(task).getSourcePositions();
      for (CompilationUnitTree unit : task.parse()) {
        String name = unit.getSourceFile().getName();
        for (ImportTree imp : unit.getImports()) {
          long line = unit.getLineMap().getLineNumber(pos.getStartPosition(unit, imp));
          String q = imp.getQualifiedIdentifier().toString();
          if (q.endsWith(".*")) q = q.substring(0, q.length() - 2);
          out.println(name + "\t" + line + "\t" + (imp.isStatic() ? 1 : 0) + "\t" + q);
        }
      }
      for (var d : diags.getDiagnostics()) {
        if (d.getKind() == javax.tools.Diagnostic.Kind.ERROR && d.getSource() != null) {
          out.println(d.getSource().getName() + "\terror");
        }
      }
      fm.close();
    }
    out.flush();
  }
}
