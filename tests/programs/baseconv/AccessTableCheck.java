// What Jackcess (an independent Java reader and writer of Access files) sees
// of the user tables of a database, one line per fact, tables in name order:
//   TABLE key COL,COL unique required    the primary key (or "TABLE key none")
//   TABLE autonumber COL next N highest M
//   TABLE ole COL row R KIND CLASS SIZE  an OLE object's kind (OTHER,
//                                        SIMPLE_PACKAGE, ...), class and size;
//                                        its content is written to
//                                        OUTDIR/TABLE.COL.R
//   TABLE ole COL row R unreadable MESSAGE
// Usage: java -cp jackcess.jar:commons-lang3.jar:commons-logging.jar:. AccessTableCheck FILE.mdb [OUTDIR]
import com.healthmarketscience.jackcess.*;
import com.healthmarketscience.jackcess.impl.TableImpl;
import com.healthmarketscience.jackcess.util.OleBlob;
import java.io.File;
import java.io.FileOutputStream;
import java.io.InputStream;
import java.io.OutputStream;
import java.lang.reflect.Method;
import java.util.*;

public class AccessTableCheck {
  public static void main(String[] args) throws Exception {
    File outDir = args.length > 1 ? new File(args[1]) : null;
    try (Database db = new DatabaseBuilder(new File(args[0])).setReadOnly(true).open()) {
      for (String name : new TreeSet<>(db.getTableNames())) {
        Table t = db.getTable(name);
        Index key = null;
        for (Index i : t.getIndexes())
          if (i.isPrimaryKey()) key = i;
        if (key == null) {
          System.out.println(name + " key none");
        } else {
          StringJoiner cols = new StringJoiner(",");
          for (Index.Column c : key.getColumns()) cols.add(c.getName());
          System.out.println(name + " key " + cols + (key.isUnique() ? " unique" : "")
              + (key.isRequired() ? " required" : ""));
        }
        for (Column c : t.getColumns()) {
          if (!c.isAutoNumber()) continue;
          Method last = TableImpl.class.getDeclaredMethod("getLastLongAutoNumber");
          last.setAccessible(true);
          long highest = Long.MIN_VALUE;
          for (Row r : t) {
            Object v = r.get(c.getName());
            if (v instanceof Number) highest = Math.max(highest, ((Number) v).longValue());
          }
          System.out.println(name + " autonumber " + c.getName() + " next "
              + ((Integer) last.invoke(t) + 1) + " highest " + highest);
        }
        for (Column c : t.getColumns()) {
          if (c.getType() != DataType.OLE) continue;
          int row = 0;
          for (Row r : t) {
            ++row;
            byte[] bytes = r.getBytes(c.getName());
            if (bytes == null) continue;
            String where = name + " ole " + c.getName() + " row " + row;
            try (OleBlob blob = OleBlob.Builder.fromInternalData(bytes)) {
              OleBlob.Content content = blob.getContent();
              String className = content instanceof OleBlob.PackageContent
                  ? ((OleBlob.PackageContent) content).getClassName() : "-";
              long size = content instanceof OleBlob.EmbeddedContent
                  ? ((OleBlob.EmbeddedContent) content).length() : -1;
              System.out.println(where + " " + content.getType() + " " + className + " " + size);
              if (outDir != null && content instanceof OleBlob.EmbeddedContent) {
                try (InputStream in = ((OleBlob.EmbeddedContent) content).getStream();
                     OutputStream out = new FileOutputStream(new File(outDir, name + "." + c.getName() + "." + row))) {
                  in.transferTo(out);
                }
              }
            } catch (Exception e) {
              System.out.println(where + " unreadable " + e);
            }
          }
        }
      }
    }
  }
}
